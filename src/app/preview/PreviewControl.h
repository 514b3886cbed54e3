#pragma once

// app/preview: the main window's preview panel (player and realtime preview) and snapshots.

#include "preview/pipeline/PlayerTypes.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QItemSelectionModel;

namespace lumavid {

struct TMainControls;
class TPlayerPanel;
class TPreviewPlayer;

// The main window's preview player group: opens the selected job's input in the preview panel,
// drives the play, pause and stop buttons, the position slider and the time text from the
// player's notifications, and stops the player when the selection or the list changes. UI thread
// only.
class TPreviewControl : public QObject {
    Q_OBJECT
public:
    // What the list knows of a row's input. No source for a row (the merged row) means the row
    // cannot be played.
    struct TRowSource {
        QString Path;
        bool ImageSequence = false; // the row's video marker is "2"
    };
    using TRowLookup = std::function<std::optional<TRowSource>(int row)>;

    TPreviewControl(TMainControls& controls, TRowLookup lookup, QObject* parent = nullptr);
    ~TPreviewControl() override;

    // Follows the selection of the file list (call again when the list view gets a new model).
    void WatchSelection(QItemSelectionModel* selection);

    // The selected job changed: a job row opens (and enables the position slider); -1 (no row)
    // or a row without a source stops the player.
    void JobSelected(int row);
    // A job row was selected: its input opens paused on its first picture.
    void PreviewOpen(int row);
    // No row or the merged row is selected, or the list changed: the player stops and the
    // placeholder picture shows.
    void StopPreview();

    TPreviewPlayer& Player() { return *FPlayer; }
    TPlayerPanel& Panel() { return *FPanel; }

    // The selected row of the file list; -1 when none.
    int SelectedRow() const;

private:
    void SelectionChanged();
    bool PlayAllowed() const;
    void btnPlayClick();
    void btnPausePlayClick();
    void btnStopPlayClick();
    void FFPlayerFileOpen(qint64 duration);
    void FFPlayerPosition(qint64 pts);
    void FFPlayerState(TPlayState state);
    void spSkinSlider1Change(int value);
    void ResetPosition();
    void SetSliderValue(int value);
    void ShowPlaceholder(bool show);

    TMainControls& FControls;
    TRowLookup FLookup;
    TPlayerPanel* FPanel;
    std::unique_ptr<TPreviewPlayer> FPlayer;
    QItemSelectionModel* FSelection = nullptr;
    bool PreviewStopped = true;
    bool PreviewSecondOpen = false;
    qint64 FDuration = 0; // µs
    bool UserMove = false;
    bool FSettingSlider = false; // the slider moves because of the player, not the user
};

} // namespace lumavid

#pragma once

// app/preview: the main window's preview player group, the commands that drive it and snapshots.

#include "preview/pipeline/PlayerTypes.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QItemSelectionModel;

namespace lumavid {

class TPreviewGroup;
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

    // Drives group and follows the selection of the file list (listSelection, whose model's
    // removed rows and reset stop the player).
    TPreviewControl(TPreviewGroup& group, QItemSelectionModel& listSelection, TRowLookup lookup,
                    QObject* parent = nullptr);
    ~TPreviewControl() override;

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
    void WatchSelection(QItemSelectionModel* selection);
    void SelectionChanged();
    bool PlayAllowed() const;
    void PlayClicked();
    void PauseClicked();
    void StopClicked();
    void PlayerOpened(qint64 duration);
    void PlayerMoved(qint64 pts);
    void PlayerStateChanged(TPlayState state);
    void PositionMoved(int value);
    void ResetPosition();
    void SetSliderValue(int value);
    void ShowPlaceholder(bool show);

    TPreviewGroup& FGroup;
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

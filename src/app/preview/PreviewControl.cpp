/*
 * Ties a preview player to the selected row of a file list and to the buttons, slider and time
 * text around it. A selection change opens the row's input paused or stops the player. The buttons
 * send play, pause and stop to the player, and its signals come back to set the time, the slider
 * and the enabled buttons. PreviewStopped decides whether Play reopens the file or toggles pause,
 * and PreviewSecondOpen whether a starting play touches the buttons. UserMove and FSettingSlider
 * keep slider moves by the user and by the player apart.
 */
#include "app/preview/PreviewControl.h"

#include "app/preview/PreviewGroup.h"
#include "core/list/TimeText.h"
#include "core/settings/AppPaths.h"
#include "preview/widget/PlayerPanel.h"
#include "preview/widget/PreviewPlayer.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QToolButton>

namespace lumavid {

namespace {

// Player positions and durations are in microseconds, slider values in whole seconds.
constexpr qint64 Microseconds = 1000000;

// "position / length", both to the tenth of a second.
QString TimeText(qint64 position, qint64 length) {
    return QString::fromStdString(PlayerTimeText(position) + " / " + PlayerTimeText(length));
}

} // namespace

// The display widget owns the panel as its Qt parent. FPanel is declared before FPlayer and must
// stay so, because the player is constructed from it.
TPreviewControl::TPreviewControl(TPreviewGroup& group, QItemSelectionModel& listSelection,
                                 TRowLookup lookup, QObject* parent)
    : QObject(parent), FGroup(group), FLookup(std::move(lookup)),
      FPanel(new TPlayerPanel(group.Display)), FPlayer(std::make_unique<TPreviewPlayer>(FPanel)) {
    FGroup.Display->layout()->addWidget(FPanel);
    FPanel->hide();
    FGroup.Time->setText(TimeText(0, 0));
    for (QWidget* button : {FGroup.Play, FGroup.Pause, FGroup.Stop})
        button->setEnabled(false);
    connect(FGroup.Play, &QToolButton::clicked, this, &TPreviewControl::PlayClicked);
    connect(FGroup.Pause, &QToolButton::clicked, this, &TPreviewControl::PauseClicked);
    connect(FGroup.Stop, &QToolButton::clicked, this, &TPreviewControl::StopClicked);
    QSlider* slider = FGroup.Position;
    connect(slider, &QSlider::sliderPressed, this, [this] { UserMove = true; });
    connect(slider, &QSlider::sliderReleased, this, [this] {
        // Cleared first, so that the player's next positions move the slider again.
        UserMove = false;
        PositionMoved(FGroup.Position->value());
    });
    connect(slider, &QSlider::valueChanged, this, &TPreviewControl::PositionMoved);
    connect(FPlayer.get(), &TPreviewPlayer::FileOpen, this,
            [this](qint64 duration, int, int) { PlayerOpened(duration); });
    connect(FPlayer.get(), &TPreviewPlayer::Position, this, &TPreviewControl::PlayerMoved);
    connect(FPlayer.get(), &TPreviewPlayer::StateChanged, this,
            &TPreviewControl::PlayerStateChanged);
    // Removing rows or clearing the list stops the player.
    const QAbstractItemModel* list = listSelection.model();
    connect(list, &QAbstractItemModel::rowsRemoved, this, &TPreviewControl::StopPreview);
    connect(list, &QAbstractItemModel::modelReset, this, &TPreviewControl::StopPreview);
    WatchSelection(&listSelection);
}

// Defined here, where TPreviewPlayer is a complete type, because the unique_ptr must be able to
// delete it.
TPreviewControl::~TPreviewControl() = default;

void TPreviewControl::WatchSelection(QItemSelectionModel* selection) {
    // Drops the old selection's connections to this object; those of the list model made in the
    // constructor stay.
    if (FSelection) disconnect(FSelection, nullptr, this, nullptr);
    FSelection = selection;
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &TPreviewControl::SelectionChanged);
}

int TPreviewControl::SelectedRow() const {
    if (!FSelection) return -1;
    const QModelIndex current = FSelection->currentIndex();
    // The current index can stay valid after its row is deselected, for instance by Ctrl+click, so
    // it counts only while that row is selected.
    if (current.isValid() && FSelection->isRowSelected(current.row())) return current.row();
    const QModelIndexList rows = FSelection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A selected job whose input is not an image sequence (those only show their first picture).
bool TPreviewControl::PlayAllowed() const {
    const int row = SelectedRow();
    const std::optional<TRowSource> source = row >= 0 ? FLookup(row) : std::nullopt;
    return source && !source->ImageSequence;
}

// The row is worked out anew and not compared with the one before, so a change that leaves the
// same row selected opens its input again.
void TPreviewControl::SelectionChanged() {
    JobSelected(SelectedRow());
}

void TPreviewControl::JobSelected(int row) {
    if (row < 0 || !FLookup(row)) {
        StopPreview();
        return;
    }
    PreviewOpen(row);
    FGroup.Position->setEnabled(true);
}

void TPreviewControl::PreviewOpen(int row) {
    const std::optional<TRowSource> source = FLookup(row);
    if (!source) return;
    if (!FPlayer->AVLibLoaded() &&
        !FPlayer->LoadAVLib(QString::fromStdString(AppPath() + "bin/Qorvdll")))
        return;
    FGroup.Time->setText(TimeText(0, 0));
    if (!FPlayer->Open(source->Path, true)) {
        ShowPlaceholder(true);
        return;
    }
    PreviewSecondOpen = false;
    ShowPlaceholder(false);
    // Tag 1 lets PlayClicked reopen the input after a stop; an image sequence gets 0 below and
    // keeps its buttons disabled.
    FPlayer->Tag = 1;
    if (source->ImageSequence) {
        for (QWidget* button : {FGroup.Play, FGroup.Stop, FGroup.Pause})
            button->setEnabled(false);
        FPlayer->Tag = 0;
    }
}

// The player stops whenever a file is open (also after its end, when Stop is disabled), so that
// a removed job's file is not held open.
void TPreviewControl::StopPreview() {
    ShowPlaceholder(true);
    if (FPlayer->IsOpen()) FPlayer->Stop();
}

// Exactly one of placeholder and panel is set visible. The panel is cleared as it is hidden, so
// that no old picture shows when it returns.
void TPreviewControl::ShowPlaceholder(bool show) {
    FGroup.Placeholder->setVisible(show);
    FPanel->setVisible(!show);
    if (show) FPanel->Clear();
}

void TPreviewControl::PlayClicked() {
    // After a stop the file has to be opened again, this time running; in other states, including
    // after the end, toggling pause is enough.
    if (PreviewStopped) {
        const int row = SelectedRow();
        if (row < 0 || FPlayer->Tag != 1) return;
        if (const std::optional<TRowSource> source = FLookup(row);
            source && FPlayer->Open(source->Path, false))
            ShowPlaceholder(false);
        return;
    }
    FPlayer->TogglePause();
}

void TPreviewControl::PauseClicked() {
    FPlayer->TogglePause();
}

void TPreviewControl::StopClicked() {
    const int row = SelectedRow();
    if (row < 0) return;
    const std::optional<TRowSource> source = FLookup(row);
    if (source && !source->ImageSequence) FPlayer->Stop();
}

void TPreviewControl::PlayerOpened(qint64 duration) {
    FDuration = duration;
    // A duration of 10,500,000 µs gives a maximum of 10 seconds. Zero or less gives 0, with which
    // PositionMoved does not seek.
    FGroup.Position->setMaximum(int(std::max<qint64>(duration / Microseconds, 0)));
}

void TPreviewControl::PlayerMoved(qint64 pts) {
    FGroup.Time->setText(TimeText(pts, FDuration));
    // While the user holds the slider only the time text follows the player. The division drops
    // the fraction: 7,900,000 µs puts the slider at 7.
    if (!UserMove) SetSliderValue(int(pts / Microseconds));
}

void TPreviewControl::PlayerStateChanged(TPlayState state) {
    // Cleared for every state; only psStop sets it again below.
    PreviewStopped = false;
    if (SelectedRow() >= 0) FGroup.Snapshot->setEnabled(true);
    const bool playAllowed = PlayAllowed();
    const bool rowSelected = playAllowed;
    switch (state) {
    case psPlay:
        // Until a stop has followed PreviewOpen, a starting play leaves the buttons alone; after
        // one it is handled like a resume.
        if (!PreviewSecondOpen) break;
        [[fallthrough]];
    case psResume:
        FGroup.Play->setEnabled(false);
        FGroup.Stop->setEnabled(rowSelected);
        FGroup.Pause->setEnabled(rowSelected);
        break;
    case psPause:
        FGroup.Pause->setEnabled(false);
        if (rowSelected) FGroup.Stop->setEnabled(true);
        if (playAllowed) FGroup.Play->setEnabled(true);
        break;
    case psStop:
        PreviewSecondOpen = true;
        FGroup.Pause->setEnabled(false);
        FGroup.Stop->setEnabled(false);
        FGroup.Play->setEnabled(playAllowed);
        PreviewStopped = true;
        FGroup.Snapshot->setEnabled(false);
        ResetPosition();
        break;
    case psEnd:
        ResetPosition();
        FGroup.Pause->setEnabled(false);
        FGroup.Stop->setEnabled(false);
        FGroup.Play->setEnabled(playAllowed);
        FGroup.Snapshot->setEnabled(false);
        // The file stays open after its end. With the position back at 0 and PreviewStopped still
        // false, the next Play toggles pause instead of reopening.
        FPlayer->Seek(0);
        FPlayer->TogglePause();
        break;
    case psStep:
        break;
    }
}

// The user moved the slider: seek to its share of the duration.
void TPreviewControl::PositionMoved(int value) {
    // The flag marks moves made by SetSliderValue; without this test each position report from the
    // player would cause a seek.
    if (FSettingSlider || !FPlayer->IsOpen()) return;
    const int maximum = FGroup.Position->maximum();
    // Multiplied before dividing, in 64 bits, to keep the precision: with a duration of 10,500,000
    // µs and a maximum of 10, value 5 seeks to 5,250,000 µs.
    if (maximum > 0) FPlayer->Seek(FDuration * value / maximum);
}

void TPreviewControl::ResetPosition() {
    FGroup.Time->setText(TimeText(0, 0));
    SetSliderValue(0);
    // Draws the slider at once instead of waiting for the event loop.
    FGroup.Position->repaint();
}

void TPreviewControl::SetSliderValue(int value) {
    // setValue emits valueChanged before it returns, so the flag has to be up around exactly this
    // call.
    FSettingSlider = true;
    FGroup.Position->setValue(value);
    FSettingSlider = false;
}

} // namespace lumavid

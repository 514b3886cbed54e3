#include "app/preview/PreviewControl.h"

#include "app/window/MainControls.h"
#include "core/list/TimeText.h"
#include "core/settings/AppPaths.h"
#include "preview/widget/PlayerPanel.h"
#include "preview/widget/PreviewPlayer.h"

#include <QItemSelectionModel>
#include <QLayout>

namespace lumavid {

namespace {

constexpr qint64 Microseconds = 1000000;

// "position / length", both to the tenth of a second.
QString TimeText(qint64 position, qint64 length) {
    return QString::fromStdString(PlayerTimeText(position) + " / " + PlayerTimeText(length));
}

} // namespace

TPreviewControl::TPreviewControl(TMainControls& controls, TRowLookup lookup, QObject* parent)
    : QObject(parent), FControls(controls), FLookup(std::move(lookup)),
      FPanel(new TPlayerPanel(controls.PanelDisplay)),
      FPlayer(std::make_unique<TPreviewPlayer>(FPanel)) {
    FControls.PanelDisplay->layout()->addWidget(FPanel);
    FPanel->hide();
    FControls.Label1->setText(TimeText(0, 0));
    for (QWidget* button : {FControls.btnPlay, FControls.btnPausePlay, FControls.btnStopPlay})
        button->setEnabled(false);
    connect(FControls.btnPlay, &QToolButton::clicked, this, &TPreviewControl::btnPlayClick);
    connect(FControls.btnPausePlay, &QToolButton::clicked, this,
            &TPreviewControl::btnPausePlayClick);
    connect(FControls.btnStopPlay, &QToolButton::clicked, this, &TPreviewControl::btnStopPlayClick);
    QSlider* slider = FControls.spSkinSlider1;
    connect(slider, &QSlider::sliderPressed, this, [this] { UserMove = true; });
    connect(slider, &QSlider::sliderReleased, this, [this] {
        UserMove = false;
        spSkinSlider1Change(FControls.spSkinSlider1->value());
    });
    connect(slider, &QSlider::valueChanged, this, &TPreviewControl::spSkinSlider1Change);
    connect(FPlayer.get(), &TPreviewPlayer::FileOpen, this,
            [this](qint64 duration, int, int) { FFPlayerFileOpen(duration); });
    connect(FPlayer.get(), &TPreviewPlayer::Position, this, &TPreviewControl::FFPlayerPosition);
    connect(FPlayer.get(), &TPreviewPlayer::StateChanged, this, &TPreviewControl::FFPlayerState);
    // Removing rows or clearing the list stops the player.
    QAbstractItemModel* model = FControls.lvFiles->model();
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TPreviewControl::StopPreview);
    connect(model, &QAbstractItemModel::modelReset, this, &TPreviewControl::StopPreview);
    WatchSelection(FControls.lvFiles->selectionModel());
}

TPreviewControl::~TPreviewControl() = default;

void TPreviewControl::WatchSelection(QItemSelectionModel* selection) {
    if (FSelection) disconnect(FSelection, nullptr, this, nullptr);
    FSelection = selection;
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &TPreviewControl::SelectionChanged);
}

int TPreviewControl::SelectedRow() const {
    if (!FSelection) return -1;
    const QModelIndex current = FSelection->currentIndex();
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

void TPreviewControl::SelectionChanged() {
    JobSelected(SelectedRow());
}

void TPreviewControl::JobSelected(int row) {
    if (row < 0 || !FLookup(row)) {
        StopPreview();
        return;
    }
    PreviewOpen(row);
    FControls.spSkinSlider1->setEnabled(true);
}

void TPreviewControl::PreviewOpen(int row) {
    const std::optional<TRowSource> source = FLookup(row);
    if (!source) return;
    if (!FPlayer->AVLibLoaded() &&
        !FPlayer->LoadAVLib(QString::fromStdString(AppPath() + "bin/Qorvdll")))
        return;
    FControls.Label1->setText(TimeText(0, 0));
    if (!FPlayer->Open(source->Path, true)) {
        ShowPlaceholder(true);
        return;
    }
    PreviewSecondOpen = false;
    ShowPlaceholder(false);
    FPlayer->Tag = 1;
    if (source->ImageSequence) {
        for (QWidget* button : {FControls.btnPlay, FControls.btnStopPlay, FControls.btnPausePlay})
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

void TPreviewControl::ShowPlaceholder(bool show) {
    FControls.PanelFGPreview->setVisible(show);
    FPanel->setVisible(!show);
    if (show) FPanel->Clear();
}

void TPreviewControl::btnPlayClick() {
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

void TPreviewControl::btnPausePlayClick() {
    FPlayer->TogglePause();
}

void TPreviewControl::btnStopPlayClick() {
    const int row = SelectedRow();
    if (row < 0) return;
    const std::optional<TRowSource> source = FLookup(row);
    if (source && !source->ImageSequence) FPlayer->Stop();
}

void TPreviewControl::FFPlayerFileOpen(qint64 duration) {
    FDuration = duration;
    FControls.spSkinSlider1->setMaximum(int(std::max<qint64>(duration / Microseconds, 0)));
}

void TPreviewControl::FFPlayerPosition(qint64 pts) {
    FControls.Label1->setText(TimeText(pts, FDuration));
    if (!UserMove) SetSliderValue(int(pts / Microseconds));
}

void TPreviewControl::FFPlayerState(TPlayState state) {
    PreviewStopped = false;
    if (SelectedRow() >= 0) FControls.btnSnapShot->setEnabled(true);
    const bool playAllowed = PlayAllowed();
    const bool rowSelected = playAllowed;
    switch (state) {
    case psPlay:
        if (!PreviewSecondOpen) break;
        [[fallthrough]];
    case psResume:
        FControls.btnPlay->setEnabled(false);
        FControls.btnStopPlay->setEnabled(rowSelected);
        FControls.btnPausePlay->setEnabled(rowSelected);
        break;
    case psPause:
        FControls.btnPausePlay->setEnabled(false);
        if (rowSelected) FControls.btnStopPlay->setEnabled(true);
        if (playAllowed) FControls.btnPlay->setEnabled(true);
        break;
    case psStop:
        PreviewSecondOpen = true;
        FControls.btnPausePlay->setEnabled(false);
        FControls.btnStopPlay->setEnabled(false);
        FControls.btnPlay->setEnabled(playAllowed);
        PreviewStopped = true;
        FControls.btnSnapShot->setEnabled(false);
        ResetPosition();
        break;
    case psEnd:
        ResetPosition();
        FControls.btnPausePlay->setEnabled(false);
        FControls.btnStopPlay->setEnabled(false);
        FControls.btnPlay->setEnabled(playAllowed);
        FControls.btnSnapShot->setEnabled(false);
        FPlayer->Seek(0);
        FPlayer->TogglePause();
        break;
    case psStep:
        break;
    }
}

// The user moved the slider: seek to its share of the duration.
void TPreviewControl::spSkinSlider1Change(int value) {
    if (FSettingSlider || !FPlayer->IsOpen()) return;
    const int maximum = FControls.spSkinSlider1->maximum();
    if (maximum > 0) FPlayer->Seek(FDuration * value / maximum);
}

void TPreviewControl::ResetPosition() {
    FControls.Label1->setText(TimeText(0, 0));
    SetSliderValue(0);
    FControls.spSkinSlider1->repaint();
}

void TPreviewControl::SetSliderValue(int value) {
    FSettingSlider = true;
    FControls.spSkinSlider1->setValue(value);
    FSettingSlider = false;
}

} // namespace lumavid

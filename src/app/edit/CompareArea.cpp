/*
 * Runs one compare at a time and switches the preview page between the plain picture and the two
 * compared ones. Compare starts a worker thread, whose queued Ended signal brings the result to
 * TakeEnded on the UI thread; Stop and ShowPreview abandon a run. FRun marks a run as current, and
 * FGeneration tells its result from that of an earlier run still waiting in the event queue. The
 * old thread has to be joined before a new one starts, so Compare goes through Stop first.
 */
#include "app/edit/CompareArea.h"

#include "app/edit/CompareView.h"
#include "app/edit/OptionControls.h"
#include "app/run/OverlayPainter.h"
#include "core/list/ProgressText.h"
#include "core/list/TimeText.h"
#include "core/settings/Language.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

namespace lumavid {

TCompareArea::TCompareArea(TOptionControls& controls, std::function<TCompareRequest()> request)
    : FControls(controls), FRequest(std::move(request)) {
    // The page is looked up before imgPreview moves into the stack. Its layout must be a
    // QBoxLayout, as BuildTrimPage makes it; for another kind the cast gives null.
    QWidget* page = controls.imgPreview->parentWidget();
    auto* layout = qobject_cast<QBoxLayout*>(page->layout());
    PreviewStack = new QStackedWidget(page);
    CompareView = new TCompareView(PreviewStack);
    // The stack takes the picture's place while the layout still holds imgPreview. Adding
    // imgPreview to the stack first would take it out of the page's layout and leave nothing to
    // replace.
    layout->replaceWidget(controls.imgPreview, PreviewStack);
    PreviewStack->addWidget(controls.imgPreview);
    PreviewStack->addWidget(CompareView);
    layout->setStretchFactor(PreviewStack, 1);

    btnCompare = new QPushButton(page);
    btnCompareStop = new QPushButton(page);
    chkCompareSplit = new QCheckBox(page);
    pbCompare = new QProgressBar(page);
    pbCompare->setRange(0, 0); // busy: an encode tells no share of its work done
    pbCompare->setTextVisible(false);
    pbCompare->setMaximumWidth(80);
    lblCompare = new QLabel(page);
    lblCompare->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* row = new QHBoxLayout;
    row->addWidget(btnCompare);
    row->addWidget(btnCompareStop);
    row->addWidget(pbCompare);
    row->addWidget(lblCompare, 1);
    row->addWidget(chkCompareSplit);
    // The picture is item 0 and the position row item 1, so this row goes in at 2 and the trim box
    // moves to 3.
    layout->insertLayout(layout->indexOf(PreviewStack) + 2, row); // under the position row

    connect(btnCompare, &QPushButton::clicked, this, &TCompareArea::Compare);
    // Stop drops the run, so TakeEnded ignores its end and the label has to be set here.
    connect(btnCompareStop, &QPushButton::clicked, this, [this] {
        Stop();
        lblCompare->setText(EditText("CompareStopped"));
    });
    connect(chkCompareSplit, &QCheckBox::toggled, CompareView, &TCompareView::SetSplit);
    // Another picture: the compare of the one before is of no use any more.
    connect(controls.trcPreview, &QSlider::valueChanged, this, &TCompareArea::ShowPreview);
    // A step that leaves the slider's value as it was emits no valueChanged, so the buttons are
    // connected as well.
    for (QToolButton* step : {controls.btnPreviousKeyFrame, controls.btnPreviousFrame,
                              controls.btnNextFrame, controls.btnNextKeyFrame})
        connect(step, &QToolButton::clicked, this, &TCompareArea::ShowPreview);
    // TakeEnded joins the worker, so it must run from the UI thread's event loop: called directly
    // by the worker, it would make the thread join itself.
    connect(this, &TCompareArea::Ended, this, &TCompareArea::TakeEnded, Qt::QueuedConnection);
    UpdateLanguage();
    UpdateButtons();
}

// Destroying a joinable std::thread ends the program, and the worker still needs this object to
// emit Ended.
TCompareArea::~TCompareArea() {
    Stop();
}

void TCompareArea::UpdateLanguage() {
    btnCompare->setText(EditText("Compare"));
    btnCompare->setToolTip(EditText("CompareHint"));
    btnCompareStop->setText(EditText("CompareStop"));
    chkCompareSplit->setText(EditText("CompareSplit"));
    pbCompare->setAccessibleName(EditText("Compare"));
    CompareView->setAccessibleName(EditText("Compare"));
    CompareView->SetCaptions(EditText("CompareSource"), EditText("CompareResult"));
}

void TCompareArea::SetInputHasVideo(bool hasVideo) {
    FHasVideo = hasVideo;
    ShowPreview();
    // Set after ShowPreview, which clears the label when there is video.
    lblCompare->setText(hasVideo ? QString() : EditText("CompareNoVideo"));
    UpdateButtons();
}

void TCompareArea::UpdateButtons() {
    btnCompare->setEnabled(FHasVideo);
    btnCompareStop->setEnabled(Running());
    pbCompare->setVisible(Running());
}

void TCompareArea::Compare() {
    if (!FHasVideo) return;
    // Assigning to a joinable std::thread ends the program, so the last one is joined first.
    Stop();
    TCompareRequest request = FRequest();
    const TCompareWindow window = CompareWindowAround(request.At, request.InputDuration);
    const quint64 generation = ++FGeneration;
    FRun = std::make_shared<TCompareRun>();
    // The worker holds its own share of the run and its own copy of the generation, as the UI
    // thread may change both members meanwhile.
    FThread = std::thread([this, run = FRun, request = std::move(request), generation] {
        auto result = std::make_shared<const TCompareResult>(run->Run(request));
        emit Ended(generation, result);
    });
    lblCompare->setText(
        EditText("CompareBusy").arg(TimeText(window.Start), TimeText(window.Start + window.Length)));
    UpdateButtons();
}

void TCompareArea::Stop() {
    if (FRun) FRun->Stop();
    Join();
}

// The worker emits its end and returns: joining waits no longer than the stop takes.
void TCompareArea::Join() {
    // With no thread started there is nothing to join, so Stop can be called at any time and more
    // than once.
    if (FThread.joinable()) FThread.join();
    FRun.reset();
    UpdateButtons();
}

void TCompareArea::TakeEnded(quint64 generation,
                             const std::shared_ptr<const TCompareResult>& result) {
    // If run 1 ends just as Compare starts run 2, its queued signal carries 1 while FGeneration is
    // 2, and it is dropped.
    if (generation != FGeneration || !FRun) return; // stopped, or a newer one runs
    Join();
    switch (result->State) {
    case TCompareResult::TState::Done:
        FResult = result;
        // copy() gives the view pixels of its own, which do not depend on how long FResult lives.
        CompareView->SetPictures(BitmapImage(FResult->Source).copy(),
                                 BitmapImage(FResult->Coded).copy());
        PreviewStack->setCurrentWidget(CompareView);
        // A window length of 2000000 shows as 2.0; a negative size estimate shows as a question
        // mark.
        lblCompare->setText(
            EditText("CompareFigures")
                .arg(QString::number(result->Score, 'f', 4))
                .arg(double(result->Window.Length) / 1e6, 0, 'f', 1)
                .arg(result->EstimatedBytes >= 0
                         ? QString::fromStdString(MegabytesText(double(result->EstimatedBytes)))
                         : QStringLiteral("?")));
        break;
    case TCompareResult::TState::Stopped:
        // ShowPreview clears the label, so the message is set after it here and in the failed
        // case.
        ShowPreview();
        lblCompare->setText(EditText("CompareStopped"));
        break;
    case TCompareResult::TState::Failed:
        ShowPreview();
        lblCompare->setText(EditText("CompareFailed").arg(QString::fromStdString(result->Error)));
        break;
    }
}

// The preview picture again, and no result of another picture or of other settings.
void TCompareArea::ShowPreview() {
    Stop();
    FResult.reset();
    CompareView->Clear();
    PreviewStack->setCurrentWidget(FControls.imgPreview);
    // Without video the label keeps the text that says why nothing can be compared.
    if (FHasVideo) lblCompare->clear();
}

} // namespace lumavid

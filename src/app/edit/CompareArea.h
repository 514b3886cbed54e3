#pragma once

// "Compare" on the edit dialog's preview page: the button encodes about two seconds around the
// shown picture with the dialog's current settings (TCompareRun on a thread of its own), then the
// preview gives way to the source and the result at once (TCompareView) with their SSIM and the
// whole output's size foreseen. Moving to another picture, Stop, or closing the dialog stops an
// encode; moving also brings the preview back. UI thread only, except the worker it owns.

#include "core/edit/CompareRun.h"

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace lumavid {

class TCompareView;
struct TOptionControls;

class TCompareArea : public QObject {
    Q_OBJECT
public:
    // request: the compare of what the dialog shows now. The controls are added to the preview
    // page of controls.
    TCompareArea(TOptionControls& controls, std::function<TCompareRequest()> request);
    // Stops a running compare and waits for its thread.
    ~TCompareArea() override;
    TCompareArea(const TCompareArea&) = delete;
    TCompareArea& operator=(const TCompareArea&) = delete;

    void UpdateLanguage();
    // Without video there is nothing to compare: the button is disabled and the area says why.
    void SetInputHasVideo(bool hasVideo);
    // The button's command: a compare of the current settings (one still running is stopped).
    void Compare();
    // Stops a running compare; its result never shows.
    void Stop();
    bool Running() const { return FRun != nullptr; }
    // The result shown; null while none is.
    const TCompareResult* Result() const { return FResult.get(); }

    QPushButton* btnCompare;
    QPushButton* btnCompareStop;
    QCheckBox* chkCompareSplit;   // split view in place of side by side
    QProgressBar* pbCompare;      // busy while encoding
    QLabel* lblCompare;           // the figures, or why there are none
    QStackedWidget* PreviewStack; // the preview picture, or the compare view
    TCompareView* CompareView;

signals:
    // From the worker thread, taken up on the UI thread.
    void Ended(quint64 generation, std::shared_ptr<const TCompareResult> result);

private:
    void Join();
    void TakeEnded(quint64 generation, const std::shared_ptr<const TCompareResult>& result);
    void ShowPreview();
    void UpdateButtons();

    TOptionControls& FControls;
    std::function<TCompareRequest()> FRequest;
    std::shared_ptr<TCompareRun> FRun; // the running compare; null when none runs
    std::thread FThread;
    quint64 FGeneration = 0; // of the latest compare started
    std::shared_ptr<const TCompareResult> FResult;
    bool FHasVideo = true;
};

} // namespace lumavid

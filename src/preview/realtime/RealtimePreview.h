#pragma once

// The realtime preview of a conversion run: one numbered tab per running task in the page
// control, painted from the frames the engine's preview hook hands over (phPreview). The frames
// are converted at the size the tabs are shown at, never larger than the video.
//
// A task gets its tab with its first previewed frame (hint: the working output file name; the
// group's caption: the job name of the shown tab) and loses it when the engine closes its
// previewer: when its run ends (finished, failed or stopped) or when the preview is switched
// off. Tabs are numbered 1, 2, … in order and close up when one goes.
//
// Threads: the engine's callbacks (OnPreviewPaint, OnPreviewClosed) run on converting threads and
// never wait for the UI; they post to this object, which lives on the UI thread. Everything
// else is UI thread only.

#include "engine/component/FFEvents.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QGroupBox;
class QTabWidget;

namespace lumavid {

class TFFmpegVCL;
class TPreviewArea;
class TPreviewFrame;
class TPreviewer;

class TRealtimePreview : public QObject {
    Q_OBJECT
public:
    // pages: PageControlFPreview (hidden while it has no tab); group: gbRealtimePreview (its
    // caption shows the job of the shown tab). Both must outlive this object or be destroyed
    // with it.
    TRealtimePreview(QTabWidget* pages, QGroupBox* group, QObject* parent = nullptr);
    // Closes every previewer: the engine's callbacks answer false from now on.
    ~TRealtimePreview() override;

    // The job name shown for a working file name (the final output name of the job's row);
    // empty leaves the caption as it is.
    using TJobNameLookup = std::function<QString(const QString& workingName)>;
    void SetJobNameLookup(TJobNameLookup lookup) { FJobName = std::move(lookup); }

    // Binds the preview callbacks of every task of engine (hint: each task's FfileName). Call
    // while the engine is filled, before its run starts; tasks bound earlier are let go.
    void AttachTasks(TFFmpegVCL& engine);
    // Binds one task's callbacks (workingName: its working output file name without folder).
    void Attach(TConvertEvents& events, const QString& workingName);
    // Lets every bound task go: their tabs are removed and their callbacks answer false.
    void DetachAll();

    // chbRealtimePreview: the engine's Preview property and the group's visibility. Switching off
    // closes every previewer (the engine calls OnPreviewClosed); switching on gives every running
    // task a new tab with its next frame.
    void SetEnabled(TFFmpegVCL& engine, bool on);

    int TabCount() const;
    TPreviewer* Tab(int index) const;

protected:
    // The tabs' resizes: the size frames are converted to.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TTask;
    static bool PaintFrame(const std::shared_ptr<TTask>& task, const TPreviewInfo& info);
    static void ClosePreviewer(const std::shared_ptr<TTask>& task);

    void ShowFrame(const std::shared_ptr<TPreviewFrame>& frame, const QString& workingName);
    void RemoveTab(const TPreviewFrame* frame);
    TPreviewer* TabOf(const TPreviewFrame* frame) const;
    TPreviewer* CreateTabSheet(const std::shared_ptr<TPreviewFrame>& frame,
                               const QString& workingName);
    void TabSheetShow(int index);
    void Renumber();
    void UpdateArea(const QWidget* page);

    QPointer<QTabWidget> FPages;
    QPointer<QGroupBox> FGroup;
    TJobNameLookup FJobName;
    std::vector<std::shared_ptr<TTask>> FTasks;
    std::shared_ptr<TPreviewArea> FArea;
};

} // namespace lumavid

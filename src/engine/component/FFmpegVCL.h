#pragma once

// The engine component: the only door through which the program converts media. A caller fills
// it with tasks (inputs opened with TInputOptions, outputs created with TOutputOptions), starts a
// run that converts them on threads of their own (at most N at once) or in the calling thread,
// and follows the run through four events.
//
// Threads. Every operation is called from the main thread, unless noted. Event handlers are set
// while no run is working. OnProgress and OnPreviewBitmap run on the main thread when
// TriggerEventInMainThread is set (the converting thread waits; the host's dispatcher serves
// them), else on the converting thread. OnCustomHook runs on the converting thread. OnTerminate
// runs on the component's notification thread in thread mode, one call after another in the
// order the tasks ended, the final one (TaskIndex -1) last; in the calling-thread mode it runs in
// the thread that called Start, or in the thread that stopped a task that never started.

#include "engine/component/FFBaseComponent.h"
#include "engine/component/FFEvents.h"
#include "engine/component/FFmpegTask.h"
#include "engine/component/TaskThread.h"
#include "engine/options/OptionRecords.h"
#include "engine/probe/AVProbe.h"

#include <atomic>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumavid {

class TCustomFFmpegVCL;

// Sender is always the component.
using TCustomHookEvent = std::function<void(TCustomFFmpegVCL* Sender, THookInfo* AHookInfo)>;
using TPreviewBitmapEvent =
    std::function<void(TCustomFFmpegVCL* Sender, const TPreviewInfo& APreviewInfo)>;
using TProgressEvent = std::function<void(TCustomFFmpegVCL* Sender, TProgressInfo* AProgressInfo)>;
using TTerminateEvent =
    std::function<void(TCustomFFmpegVCL* Sender, const TTerminateInfo& ATerminateInfo)>;

class TCustomFFmpegVCL : public TFFBaseComponent {
public:
    TCustomFFmpegVCL();
    // Stops every task (waiting for the conversion threads), delivers the notifications already
    // raised, then frees the tasks and the probe.
    ~TCustomFFmpegVCL() override;

    // ---- Libraries (ConverterLibraries through the process-wide loader) -----------------------
    // APath: the folder tried first. False with LastErrMsg set.
    bool LoadAVLib(const std::string& APath);
    bool AVLibLoaded() const;
    void UnloadAVLib();

    // ---- Tasks ---------------------------------------------------------------------------------
    // Operations named "guarded" raise std::runtime_error "Cannot <name> while working." once a
    // run has started and until ClearTasks; an index outside the list raises std::out_of_range.
    // Task building reports failures by result (-1 or false) and LastErrMsg and leaves no task
    // behind (AddTask) or the task as it was (AddInputFile, SetOutputFile). A record handed in
    // with an empty FileName gets the file name argument.

    // Guarded ("AddTask"). A new task with AFileName as its first input; its index, or -1.
    int AddTask(const std::string& AFileName, TInputOptions* AOptions = nullptr);
    int AddTask(const std::string& AFileName, const std::string& AExtOptions);
    // The input named "stream:<identity of AStream>:<APrivateData>"; needs a handler for that
    // name in the libraries.
    int AddTask(const std::istream* AStream, const std::string& APrivateData,
                TInputOptions* AOptions);
    // Guarded ("AddTask"). As AddTask, the task inserted at index (returned); of ExtOptions only
    // the ogOther lines apply.
    int InsertInputFile(int index, const std::string& AFileName, TInputOptions* AOptions = nullptr);
    // Guarded ("AddInputFile"). One more input of a task; at most MAX_FILES.
    bool AddInputFile(int ATaskIndex, const std::string& AFileName,
                      TInputOptions* AOptions = nullptr);
    bool AddInputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions);
    // Guarded ("SetOutputFile"). Creates an output of a task; at most MAX_FILES entries. The file
    // itself is created, and locked while written, when the task's run starts; from now until
    // then the task keeps no file open (its inputs are opened again by the run).
    bool SetOutputFile(int ATaskIndex, const std::string& AFileName,
                       TOutputOptions* AOptions = nullptr);
    bool SetOutputFile(int ATaskIndex, const std::string& AFileName,
                       const std::string& AExtOptions);
    bool SetOutputStream(int ATaskIndex, const std::ostream* AStream,
                         const std::string& APrivateData, TOutputOptions* AOptions);
    void RemoveTask(int ATaskIndex);                 // guarded ("RemoveTask")
    void Exchange(int ATaskIndex1, int ATaskIndex2); // guarded ("Exchange")
    // Refused with "Cannot ClearTasks while working." between Start and the final notification.
    // Frees every task and returns the component to idle.
    void ClearTasks();
    int TasksCount() const { return static_cast<int>(FFFmpegList.size()); }
    TFFmpeg* Tasks(int ATaskIndex) const;

    // ---- Run control ---------------------------------------------------------------------------
    // Guarded ("StartTask"). AThreadCount > 0: at most that many tasks convert at once on threads
    // of their own, each end starting the next pending task. Otherwise every task converts in
    // this thread before Start returns. An empty list ends the run at once (final notification).
    void Start(int AThreadCount);
    // Hold / release the conversion threads of the running tasks (any thread).
    void Pause();
    void Resume();
    // Any thread. Starts no further task, stops the running ones and notifies the ones that never
    // started. With AWaitFor returns once every conversion thread has ended (on the main thread it
    // keeps serving hand-overs while it waits). No effect unless a run is working.
    void Stop(bool AWaitFor);

    // ---- Public properties
    // ----------------------------------------------------------------------- The component's own
    // probe, for inspecting files before adding them.
    TAVProbe* AVProbe() const { return FAVProbe.get(); }
    const std::string& LastErrMsg() const { return FLastErrMsg; }
    // Copied into each new task's verbosity.
    int Verbose() const { return FVerbose; }
    void SetVerbose(int value) { FVerbose = value; }

protected:
    // ---- Properties published by TFFmpegVCL ----------------------------------------------------
    bool Preview() const { return FPreview; }
    void SetPreview(bool value);
    bool PreviewBitmap() const { return FPreviewBitmap; }
    void SetPreviewBitmap(bool value);
    // Milliseconds between two progress reports of a task; 100 or less is stored as 100.
    int ProgressInterval() const { return FProgressInterval; }
    void SetProgressInterval(int value);
    // Applies to conversion threads started afterwards.
    TThreadPriority ThreadPriority() const { return FThreadPriority; }
    void SetThreadPriority(TThreadPriority value) { FThreadPriority = value; }
    bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
    void SetTriggerEventInMainThread(bool value) { FTriggerEventInMainThread = value; }
    const TCustomHookEvent& OnCustomHook() const { return FOnCustomHook; }
    void SetOnCustomHook(TCustomHookEvent handler) { FOnCustomHook = std::move(handler); }
    const TPreviewBitmapEvent& OnPreviewBitmap() const { return FOnPreviewBitmap; }
    void SetOnPreviewBitmap(TPreviewBitmapEvent handler) { FOnPreviewBitmap = std::move(handler); }
    const TProgressEvent& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TProgressEvent handler) { FOnProgress = std::move(handler); }
    const TTerminateEvent& OnTerminate() const { return FOnTerminate; }
    void SetOnTerminate(TTerminateEvent handler) { FOnTerminate = std::move(handler); }
    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string& value) { FAbout = value; }
    static std::string Version() { return "3.1"; }

private:
    // ---- Task building (FFmpegVCL.cpp) ----
    void CheckNotWorking(const char* operation) const;
    TFFmpeg& TaskAt(int index) const;
    int CreateTask(size_t position, const std::string& fileName, TInputOptions* options,
                   bool insert);
    // Opens one more input of task; false with the task's LastErrMsg, the slot reset.
    static bool OpenTaskInput(TFFmpeg& task, const std::string& fileName, TInputOptions* options,
                              bool insert);
    void BindTaskEvents(TFFmpeg& task);
    int IndexOf(const TFFmpeg& task) const;

    // ---- Run and events (FFmpegVCLRun.cpp) ----
    TFFmpeg* TakeNextTask(); // FRunLock held
    void DoTerminate(TFFmpeg& sender);
    void TaskTerminated(TFFmpeg& sender);
    void NotifyAllTasksDone();
    void DeliverTerminate(int taskIndex, bool finished, bool exception, const std::string& message,
                          long long decodeErrors = 0, const TQualityOutcome& quality = {});
    void DoProgress(TFFmpeg& sender, const TProgressInfo& info);
    void DoPreviewBitmap(TFFmpeg& sender, const TPreviewInfo& info);
    void DoCustomHook(TFFmpeg& sender, THookInfo& info);

    bool FPreview = false;
    bool FPreviewBitmap = false;
    std::atomic<int> FProgressInterval{500};
    std::atomic<TThreadPriority> FThreadPriority{tpNormal};
    std::atomic<bool> FTriggerEventInMainThread{true};
    TCustomHookEvent FOnCustomHook;
    TPreviewBitmapEvent FOnPreviewBitmap;
    TProgressEvent FOnProgress;
    TTerminateEvent FOnTerminate;
    std::string FAbout;
    int FVerbose = 1;
    std::string FLastErrMsg;

    // One record and one lock per event kind: a record is filled and its handler runs under its
    // lock, so handlers of one kind never overlap. The terminate lock is re-entrant: a handler in
    // the calling-thread mode may stop the run, which notifies the tasks that never started.
    THookInfo FHookInfo;
    TPreviewInfo FPreviewInfo;
    TProgressInfo FProgressInfo;
    TTerminateInfo FTerminateInfo;
    std::mutex FHookLock;
    std::mutex FPreviewLock;
    std::mutex FProgressLock;
    std::recursive_mutex FTerminateLock;

    // The run counters, changed only under FRunLock (by Start, Stop and the end of each task). In
    // thread mode tasks are started under it, so no task starts once Stop has cleared
    // FPendingTasks.
    std::mutex FRunLock;
    int FCompleteTasks = 0; // tasks whose terminate notification has been delivered in this run
    int FCurrentTask = -1;  // index of the next task to start; -1 when idle
    int FPendingTasks = 0;  // tasks not yet started
    std::atomic<bool> FThreadMode{false};
    std::atomic<bool> FTerminated{false}; // the run's final notification has been raised
    std::atomic<bool> FWorking{false};    // a run has started and the list is not cleared yet

    std::unique_ptr<TAVProbe> FAVProbe;
    // The task list. Changed only while no run is working (or after it ended); conversion threads
    // read it to find a task's position.
    std::vector<std::unique_ptr<TFFmpeg>> FFFmpegList;
    TNotifyThread FNotifier; // last: its jobs use every member above
};

// The component with its properties public.
class TFFmpegVCL : public TCustomFFmpegVCL {
public:
    using TCustomFFmpegVCL::About;
    using TCustomFFmpegVCL::OnCustomHook;
    using TCustomFFmpegVCL::OnPreviewBitmap;
    using TCustomFFmpegVCL::OnProgress;
    using TCustomFFmpegVCL::OnTerminate;
    using TCustomFFmpegVCL::Preview;
    using TCustomFFmpegVCL::PreviewBitmap;
    using TCustomFFmpegVCL::ProgressInterval;
    using TCustomFFmpegVCL::SetAbout;
    using TCustomFFmpegVCL::SetOnCustomHook;
    using TCustomFFmpegVCL::SetOnPreviewBitmap;
    using TCustomFFmpegVCL::SetOnProgress;
    using TCustomFFmpegVCL::SetOnTerminate;
    using TCustomFFmpegVCL::SetPreview;
    using TCustomFFmpegVCL::SetPreviewBitmap;
    using TCustomFFmpegVCL::SetProgressInterval;
    using TCustomFFmpegVCL::SetThreadPriority;
    using TCustomFFmpegVCL::SetTriggerEventInMainThread;
    using TCustomFFmpegVCL::ThreadPriority;
    using TCustomFFmpegVCL::TriggerEventInMainThread;
    using TCustomFFmpegVCL::Version;
};

} // namespace lumavid

// The engine component: scheduling a run onto threads, pausing and stopping it, and the event
// dispatchers the tasks call.

#include "engine/component/FFmpegVCL.h"
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/runtime/MainThread.h"

namespace lumavid {

namespace {

// A handler's exception must not cross into the conversion or the notification thread.
template <typename Fn> void CallHandler(const TCustomFFmpegVCL* sender, const char* event, Fn fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        GlobalLogger().Log(sender, llError, std::string("Error occurs ") + event + ": " + e.what());
    } catch (...) {
        GlobalLogger().Log(sender, llError, std::string("Error occurs ") + event);
    }
}

} // namespace

void TCustomFFmpegVCL::Start(int AThreadCount) {
    CheckNotWorking("StartTask");
    const bool threads = AThreadCount > 0;
    std::unique_lock lock(FRunLock);
    FCompleteTasks = 0;
    FCurrentTask = 0;
    FPendingTasks = TasksCount();
    FTerminated = false;
    FThreadMode = threads;
    FWorking = true;
    if (FPendingTasks == 0) {
        lock.unlock();
        if (threads)
            FNotifier.Post([this] { NotifyAllTasksDone(); });
        else
            NotifyAllTasksDone();
        return;
    }
    if (threads) {
        // Under FRunLock: a task that ends meanwhile waits with its hand-over until these are
        // started.
        for (int n = AThreadCount; n > 0; --n) {
            TFFmpeg* task = TakeNextTask();
            if (!task) break;
            task->StartConvert(true, FThreadPriority);
        }
        return;
    }
    lock.unlock();
    for (;;) {
        TFFmpeg* task;
        {
            std::lock_guard next(FRunLock);
            task = TakeNextTask();
        }
        if (!task) break;
        task->StartConvert(false, FThreadPriority); // returns when the task has ended
    }
}

TFFmpeg* TCustomFFmpegVCL::TakeNextTask() {
    if (FPendingTasks <= 0) return nullptr;
    --FPendingTasks;
    TFFmpeg* task = FFFmpegList[static_cast<size_t>(FCurrentTask++)].get();
    task->Converter().ReportInterval = int64_t(FProgressInterval) * 1000;
    return task;
}

void TCustomFFmpegVCL::Pause() {
    for (const auto& task : FFFmpegList)
        task->Pause();
}

void TCustomFFmpegVCL::Resume() {
    for (const auto& task : FFFmpegList)
        task->Resume();
}

void TCustomFFmpegVCL::Stop(bool AWaitFor) {
    if (!FWorking || FTerminated) return;
    {
        std::lock_guard lock(FRunLock);
        FPendingTasks = 0;
    }
    for (const auto& task : FFFmpegList)
        task->StopOrFinish(AWaitFor);
}

void TCustomFFmpegVCL::DoTerminate(TFFmpeg& sender) {
    // In thread mode the end of a task is handled on the notification thread: notifications keep
    // the order they were raised in, and the next task's thread is created by a thread of normal
    // priority (a thread inherits its creator's and could not lower it again).
    if (FThreadMode)
        FNotifier.Post([this, &sender] { TaskTerminated(sender); });
    else
        TaskTerminated(sender);
}

void TCustomFFmpegVCL::TaskTerminated(TFFmpeg& sender) {
    DeliverTerminate(IndexOf(sender), sender.Finished(), sender.FatalException(),
                     sender.FatalMessage(), sender.Converter().DecodeErrors(),
                     sender.Converter().QualityOutcome());
    bool allDone = false;
    {
        std::lock_guard lock(FRunLock);
        ++FCompleteTasks;
        if (FPendingTasks < 1)
            allDone = FCompleteTasks == TasksCount();
        else if (FThreadMode)
            if (TFFmpeg* next = TakeNextTask()) next->StartConvert(true, FThreadPriority);
    }
    if (allDone) NotifyAllTasksDone();
}

void TCustomFFmpegVCL::NotifyAllTasksDone() {
    // In thread mode the host receives the notification on another thread and carries it to its
    // own; the run counts as finished from the moment it is raised, so that the host may clear the
    // list when it gets there. In the calling-thread mode Start returns after the handler.
    if (FThreadMode) FTerminated = true;
    DeliverTerminate(-1, true, false, {});
    FTerminated = true;
}

void TCustomFFmpegVCL::DeliverTerminate(int taskIndex, bool finished, bool exception,
                                        const std::string& message, long long decodeErrors,
                                        const TQualityOutcome& quality) {
    std::lock_guard lock(FTerminateLock);
    if (!FOnTerminate) return;
    FTerminateInfo.TaskIndex = taskIndex;
    FTerminateInfo.Finished = finished;
    FTerminateInfo.Exception = exception;
    FTerminateInfo.ExceptionMsg = message;
    FTerminateInfo.DecodeErrors = decodeErrors;
    FTerminateInfo.Quality = quality;
    CallHandler(this, "OnTerminate", [this] { FOnTerminate(this, FTerminateInfo); });
}

void TCustomFFmpegVCL::DoProgress(TFFmpeg& sender, const TProgressInfo& info) {
    if (!FOnProgress) return;
    std::lock_guard lock(FProgressLock);
    FProgressInfo = info;
    FProgressInfo.TaskIndex = IndexOf(sender);
    const auto call = [this] {
        CallHandler(this, "OnProgress", [this] { FOnProgress(this, &FProgressInfo); });
    };
    if (FTriggerEventInMainThread)
        RunInMainThread(call);
    else
        call();
}

void TCustomFFmpegVCL::DoPreviewBitmap(TFFmpeg& sender, const TPreviewInfo& info) {
    if (!FOnPreviewBitmap) return;
    std::lock_guard lock(FPreviewLock);
    FPreviewInfo = info;
    FPreviewInfo.TaskIndex = IndexOf(sender);
    const auto call = [this] {
        CallHandler(this, "OnPreviewBitmap", [this] { FOnPreviewBitmap(this, FPreviewInfo); });
    };
    if (FTriggerEventInMainThread)
        RunInMainThread(call);
    else
        call();
}

void TCustomFFmpegVCL::DoCustomHook(TFFmpeg& sender, THookInfo& info) {
    if (!FOnCustomHook) return;
    std::lock_guard lock(FHookLock);
    FHookInfo = info;
    FHookInfo.TaskIndex = IndexOf(sender);
    // An exception goes back to the run, which logs it and leaves the frame as decoded.
    FOnCustomHook(this, &FHookInfo);
    info.Update = FHookInfo.Update;
    info.StopHook = FHookInfo.StopHook;
}

} // namespace lumavid

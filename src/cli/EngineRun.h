#pragma once

#include "cli/ProgressView.h"
#include "core/jobs/JobOutcome.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/runtime/QueuedDispatcher.h"

#include <functional>
#include <string>
#include <vector>

namespace lumavid {

// How a task's end is told: "finished", "stopped", "not started" or "failed".
const char* OutcomeText(TTaskOutcome outcome);

// One run of the engine component over the tasks it was filled with, driven from the main thread
// through the host's queued dispatcher. Progress is handed to the main thread by the engine and
// shown in the view; the end of each task is handed to the main thread by the notification
// thread and taken up by the main loop. Ctrl-C is Stop All: the running tasks stop, the others
// never start; a signal before the run starts stops every task before it begins.
class TEngineRun {
public:
    // The dispatcher must be installed and outlive the run.
    TEngineRun(TQueuedDispatcher& dispatcher, TProgressView& view);
    // Stops a run still working and frees the tasks before the dispatcher can go.
    ~TEngineRun();
    TEngineRun(const TEngineRun&) = delete;
    TEngineRun& operator=(const TEngineRun&) = delete;

    TFFmpegVCL& Engine() { return FEngine; }

    // Called on the main thread as a task's end is taken up, before its "name: status" line is
    // written; it may change the result (an output that cannot be kept counts as failed).
    using TEndHandler = std::function<void(int taskIndex, TTaskResult& result)>;

    // Runs every task, at most threadCount at once; returns one result per task, by index. A task
    // whose end never came (the run was stopped before it started) is NotStarted and shown as
    // stopped, without a call of onEnded.
    std::vector<TTaskResult> Run(int threadCount, const TEndHandler& onEnded = {});

private:
    struct TStopState {
        bool Requested = false;    // Ctrl-C came: Stop All was called
        std::vector<bool> Started; // per task, when Stop All was called: it had run or was running
    };

    bool TakeEnded(std::vector<TTaskResult>& results, const TStopState& stop,
                   const TEndHandler& onEnded);
    std::vector<bool> StartedTasks() const;

    TQueuedDispatcher& FDispatcher;
    TProgressView& FView;
    std::vector<TTerminateInfo> FEnded; // handed over (main thread only), not yet taken up
    TFFmpegVCL FEngine;                 // last: its threads use the members above
};

} // namespace lumavid

#include "cli/EngineRun.h"

#include "cli/Interrupt.h"

#include <chrono>

namespace lumavid {

namespace {

// The desktop program's progress interval: one report per second per running task.
constexpr int kProgressInterval = 1000;
// How long the main loop waits for a hand-over before it looks at Ctrl-C.
constexpr std::chrono::milliseconds kPoll{50};

} // namespace

const char* OutcomeText(TTaskOutcome outcome) {
    switch (outcome) {
    case TTaskOutcome::Finished:
        return "finished";
    case TTaskOutcome::Stopped:
        return "stopped";
    case TTaskOutcome::NotStarted:
        return "not started";
    default:
        return "failed";
    }
}

TEngineRun::TEngineRun(TQueuedDispatcher& dispatcher, TProgressView& view)
    : FDispatcher(dispatcher), FView(view) {
    FEngine.SetProgressInterval(kProgressInterval);
    FEngine.SetTriggerEventInMainThread(true);
    FEngine.SetOnProgress(
        [this](TCustomFFmpegVCL*, TProgressInfo* info) { FView.Progress(*info); });
    // Handed over to the main thread, whose loop wakes up for it at once.
    FEngine.SetOnTerminate([this](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        FDispatcher.RunInMainThread([this, &info] { FEnded.push_back(info); });
    });
}

TEngineRun::~TEngineRun() {
    FEngine.Stop(true);
}

// Tasks that are converting or have ended; a task still waiting for its turn has done neither.
std::vector<bool> TEngineRun::StartedTasks() const {
    std::vector<bool> started(FEngine.TasksCount());
    for (int i = 0; i < FEngine.TasksCount(); ++i)
        started[i] = FEngine.Tasks(i)->Converting() || FEngine.Tasks(i)->Terminated();
    return started;
}

// Takes up the ends queued so far; true once the run's final notification has come.
bool TEngineRun::TakeEnded(std::vector<TTaskResult>& results, const TStopState& stop,
                           const TEndHandler& onEnded) {
    std::vector<TTerminateInfo> ended;
    ended.swap(FEnded);
    bool runOver = false;
    for (const TTerminateInfo& info : ended) {
        if (info.TaskIndex < 0) {
            runOver = true;
            continue;
        }
        if (info.TaskIndex >= int(results.size())) continue;
        const bool started = !stop.Requested || stop.Started[info.TaskIndex];
        results[info.TaskIndex] = ResultOf(info, started);
        if (onEnded) onEnded(info.TaskIndex, results[info.TaskIndex]);
        FView.Ended(info.TaskIndex, OutcomeText(results[info.TaskIndex].Outcome));
    }
    return runOver;
}

std::vector<TTaskResult> TEngineRun::Run(int threadCount, const TEndHandler& onEnded) {
    std::vector<TTaskResult> results(FEngine.TasksCount());
    // Interrupted while the jobs were set up: none starts, each is told stopped.
    if (TInterruptWatch::Raised()) {
        for (int i = 0; i < int(results.size()); ++i)
            FView.Ended(i, OutcomeText(TTaskOutcome::Stopped));
        return results;
    }
    TStopState stop;
    FEngine.Start(threadCount);
    for (;;) {
        FDispatcher.WaitForMessages(kPoll);
        FDispatcher.ProcessPendingMessages();
        if (TInterruptWatch::Raised() && !stop.Requested) {
            stop.Started = StartedTasks();
            stop.Requested = true;
            FEngine.Stop(true);
        }
        if (TakeEnded(results, stop, onEnded)) break;
    }
    return results;
}

} // namespace lumavid

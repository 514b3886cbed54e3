#pragma once

// The threads of the engine component: the priority of a conversion thread, the pause gate a
// conversion passes once per packet, a manual-reset event, a wait that keeps serving the main
// thread, and the component's notification thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lumavid {

// Priorities of conversion threads: SCHED_IDLE, nice 19, nice 10, nice 0.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal };

// Applies priority to the calling thread only. False when the system refuses (an unprivileged
// thread cannot go back below the nice value it already has); the thread then keeps its own.
bool SetCurrentThreadPriority(TThreadPriority priority);

// Holds a conversion thread while the task is paused. Any thread may pause and resume; the
// converting thread calls Wait at each of its checkpoints.
class TPauseGate {
public:
    void Pause();
    void Resume();
    bool Paused() const;
    // Returns at once while open; blocks while paused.
    void Wait();

private:
    mutable std::mutex FLock;
    std::condition_variable FOpened;
    bool FPaused = false;
};

// A manual-reset event: once set it stays set until reset. Any thread.
class TEvent {
public:
    explicit TEvent(bool signalled) : FSet(signalled) {}
    void Set();
    void Reset();
    // True when the event is set within the time-out.
    bool WaitFor(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    bool FSet;
};

// Waits until event is set. On the main thread the wait goes in steps of 20 ms and serves the
// main-thread hand-overs between steps, so a worker blocked handing a call to the main thread
// cannot dead-lock it.
void WaitServingMainThread(const TEvent& event);

// Runs jobs one after another on a thread of its own, in the order posted. The component delivers
// terminate notifications and starts pending tasks here, so that conversion threads are always
// created by a thread of normal priority and notifications are never reordered.
class TNotifyThread {
public:
    TNotifyThread();
    // Runs the jobs still queued, then ends the thread.
    ~TNotifyThread();
    TNotifyThread(const TNotifyThread&) = delete;
    TNotifyThread& operator=(const TNotifyThread&) = delete;

    // Any thread. Jobs must not throw.
    void Post(std::function<void()> job);
    // Waits until every job posted so far has run (serving the main thread while it waits).
    // Must not be called from a job.
    void WaitIdle();

private:
    void Execute(std::stop_token stop);

    std::mutex FLock;
    std::condition_variable_any FQueued;
    std::deque<std::function<void()>> FJobs;
    TEvent FIdle{true};   // no job queued or running
    std::jthread FThread; // last: starts once the members above exist
};

} // namespace lumavid

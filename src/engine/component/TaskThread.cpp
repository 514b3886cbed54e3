/*
 * Sets the calling thread's priority and provides the waiting tools of a run: a gate that holds
 * threads, an event that stays set until reset, and a thread that runs posted jobs one at a time
 * in order. The job thread keeps its idle event in step with its queue, and waiting on that event
 * from the main thread goes on serving messages.
 */
#include "engine/component/TaskThread.h"

#include "engine/runtime/MainThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lumavid {

bool SetCurrentThreadPriority(TThreadPriority priority) {
    if (priority == tpIdle) {
        sched_param param{};
        return pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0;
    }
    // Every priority other than idle, lowest and lower gets nice 0.
    const int nice = priority == tpLowest ? 19 : priority == tpLower ? 10 : 0;
    // On Linux the nice value belongs to the thread: address it by its kernel id.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0;
}

void TPauseGate::Pause() {
    std::lock_guard lock(FLock);
    FPaused = true;
}

void TPauseGate::Resume() {
    {
        std::lock_guard lock(FLock);
        FPaused = false;
    }
    FOpened.notify_all();
}

bool TPauseGate::Paused() const {
    std::lock_guard lock(FLock);
    return FPaused;
}

void TPauseGate::Wait() {
    std::unique_lock lock(FLock);
    FOpened.wait(lock, [this] { return !FPaused; });
}

void TEvent::Set() {
    {
        std::lock_guard lock(FLock);
        FSet = true;
    }
    FChanged.notify_all();
}

void TEvent::Reset() {
    std::lock_guard lock(FLock);
    FSet = false;
}

bool TEvent::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, timeout, [this] { return FSet; });
}

void WaitServingMainThread(const TEvent& event) {
    if (!IsMainThread()) {
        while (!event.WaitFor(std::chrono::hours(1))) {
        }
        return;
    }
    // Waiting in 20 ms slices lets a thread blocked on a hand-over to the main thread proceed;
    // otherwise the two could wait for each other forever.
    while (!event.WaitFor(std::chrono::milliseconds(20)))
        ProcessPendingMessages();
}

TNotifyThread::TNotifyThread() : FThread([this](std::stop_token stop) { Execute(stop); }) {}

TNotifyThread::~TNotifyThread() {
    FThread.request_stop();
    FThread.join();
}

void TNotifyThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(FLock);
        FJobs.push_back(std::move(job));
        // Reset under the queue's lock, so Execute cannot mark the thread idle between the push
        // and this reset.
        FIdle.Reset();
    }
    FQueued.notify_one();
}

void TNotifyThread::WaitIdle() {
    WaitServingMainThread(FIdle);
}

void TNotifyThread::Execute(std::stop_token stop) {
    std::unique_lock lock(FLock);
    for (;;) {
        // A stop request also ends this wait, but jobs still queued are run before the thread
        // exits.
        FQueued.wait(lock, stop, [this] { return !FJobs.empty(); });
        if (FJobs.empty()) return; // stop requested and nothing left to run
        std::function<void()> job = std::move(FJobs.front());
        FJobs.pop_front();
        // Unlocked so that the job itself may call Post.
        lock.unlock();
        job();
        lock.lock();
        if (FJobs.empty()) FIdle.Set();
    }
}

} // namespace lumavid

/*
 * Hands functions from worker threads to the thread that built the dispatcher. A worker queues a
 * pointer to a record on its own stack and sleeps until the main thread has run the function and
 * set Done. One mutex guards the queue, the Done flags and the count of waiting workers.
 */
#include "engine/runtime/QueuedDispatcher.h"

namespace lumavid {

namespace {

void RunSwallowing(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        // Exceptions never cross from the main thread to the waiting worker.
    }
}

} // namespace

TQueuedDispatcher::TQueuedDispatcher() : FMainThread(std::this_thread::get_id()) {}

TQueuedDispatcher::~TQueuedDispatcher() {
    ProcessPendingMessages();
    std::unique_lock lock(FLock);
    // A worker woken by Done still uses the mutex and FServed on its way out, so the members must
    // outlive the last one.
    FServed.wait(lock, [&] { return FWaiting == 0; });
}

bool TQueuedDispatcher::IsMainThread() const {
    return std::this_thread::get_id() == FMainThread;
}

void TQueuedDispatcher::RunInMainThread(const std::function<void()>& fn) {
    if (IsMainThread()) {
        RunSwallowing(fn);
        return;
    }
    TCall call{&fn};
    std::unique_lock lock(FLock);
    FQueue.push_back(&call);
    ++FWaiting;
    FQueued.notify_all();
    FServed.wait(lock, [&] { return call.Done; });
    --FWaiting;
    FServed.notify_all();
}

void TQueuedDispatcher::ProcessPendingMessages() {
    std::unique_lock lock(FLock);
    while (!FQueue.empty()) {
        TCall* call = FQueue.front();
        FQueue.pop_front();
        // Unlocked while fn runs, so that workers can queue more calls and fn may use the
        // dispatcher itself.
        lock.unlock();
        RunSwallowing(*call->Fn);
        lock.lock();
        call->Done = true;
        FServed.notify_all();
    }
}

bool TQueuedDispatcher::WaitForMessages(std::chrono::milliseconds timeout) {
    std::unique_lock lock(FLock);
    return FQueued.wait_for(lock, timeout, [&] { return !FQueue.empty(); });
}

} // namespace lumavid

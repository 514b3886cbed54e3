#pragma once

#include "engine/runtime/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace lumavid {

// A main-thread dispatcher for hosts without an event loop of their own (the command line, the
// tests). The thread that creates it is the main thread. Install it with
// InstallMainThreadDispatcher; whoever waits on the main thread for a worker keeps calling
// ProcessPendingMessages (or WaitForMessages + ProcessPendingMessages), so a worker blocked in
// RunInMainThread is always served.
class TQueuedDispatcher : public TMainThreadDispatcher {
public:
    TQueuedDispatcher();
    // Serves the calls still queued and waits until their workers have returned. Uninstall the
    // dispatcher first so that no further call arrives.
    ~TQueuedDispatcher() override;
    TQueuedDispatcher(const TQueuedDispatcher&) = delete;
    TQueuedDispatcher& operator=(const TQueuedDispatcher&) = delete;

    bool IsMainThread() const override;
    // From another thread: queues fn and blocks until the main thread has run it. On the main
    // thread: runs fn at once. Exceptions thrown by fn are swallowed.
    void RunInMainThread(const std::function<void()>& fn) override;
    // Main thread only: runs every queued call, in the order queued.
    void ProcessPendingMessages() override;

    // Main thread only: blocks until a call is queued or the time-out passes; true when one is
    // queued.
    bool WaitForMessages(std::chrono::milliseconds timeout);

private:
    struct TCall {
        const std::function<void()>* Fn;
        bool Done = false;
    };

    const std::thread::id FMainThread;
    std::mutex FLock;
    std::condition_variable FQueued; // a call was queued
    std::condition_variable FServed; // a call has run
    std::deque<TCall*> FQueue;
    int FWaiting = 0; // workers inside RunInMainThread
};

} // namespace lumavid

#pragma once

#include <functional>

namespace lumavid {

// How engine code reaches the host's main (UI) thread. The host installs one dispatcher at start:
// the GUI one built on Qt's blocking queued calls, the command line and the tests their own.
// Without a dispatcher every call runs directly in the calling thread.
class TMainThreadDispatcher {
public:
    virtual ~TMainThreadDispatcher() = default;

    // True on the thread that serves the hand-overs.
    virtual bool IsMainThread() const = 0;

    // Runs fn on the main thread and returns once it has run; on the main thread it runs at once.
    // Exceptions thrown by fn are caught by the dispatcher and never cross threads.
    virtual void RunInMainThread(const std::function<void()>& fn) = 0;

    // Serves every hand-over queued for the main thread; called by the main thread while it waits
    // for a worker, so that a worker blocked in RunInMainThread cannot dead-lock it.
    virtual void ProcessPendingMessages() = 0;
};

// Installs the process-wide dispatcher (nullptr removes it). The caller keeps ownership and must
// keep it alive until it is removed.
void InstallMainThreadDispatcher(TMainThreadDispatcher* dispatcher);
TMainThreadDispatcher* MainThreadDispatcher();

bool IsMainThread();
void RunInMainThread(const std::function<void()>& fn);
void ProcessPendingMessages();

} // namespace lumavid

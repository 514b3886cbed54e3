/*
 * Forwards main-thread work to the one installed dispatcher; with none installed, the calling
 * thread counts as the main one and functions run in place.
 */
#include "engine/runtime/MainThread.h"

#include <atomic>

namespace lumavid {

namespace {
std::atomic<TMainThreadDispatcher*> gDispatcher{nullptr};
}

void InstallMainThreadDispatcher(TMainThreadDispatcher* dispatcher) { gDispatcher = dispatcher; }

TMainThreadDispatcher* MainThreadDispatcher() { return gDispatcher; }

bool IsMainThread() {
    // Read once, so that a removal between test and call cannot yield null.
    TMainThreadDispatcher* d = gDispatcher;
    return d == nullptr || d->IsMainThread();
}

void RunInMainThread(const std::function<void()>& fn) {
    if (TMainThreadDispatcher* d = gDispatcher)
        d->RunInMainThread(fn);
    else
        fn();
}

void ProcessPendingMessages() {
    if (TMainThreadDispatcher* d = gDispatcher)
        d->ProcessPendingMessages();
}

} // namespace lumavid

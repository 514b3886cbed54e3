#pragma once

#include "engine/runtime/MainThread.h"
#include "engine/runtime/QueuedDispatcher.h"

namespace lumavid {

// The command line's main-thread dispatcher, installed for the engine while this object lives.
// Create it on the main thread, before the engine component that uses it.
class THostDispatcher {
public:
    THostDispatcher() { InstallMainThreadDispatcher(&FDispatcher); }
    ~THostDispatcher() { InstallMainThreadDispatcher(nullptr); }
    THostDispatcher(const THostDispatcher&) = delete;
    THostDispatcher& operator=(const THostDispatcher&) = delete;

    TQueuedDispatcher& Dispatcher() { return FDispatcher; }

private:
    TQueuedDispatcher FDispatcher;
};

} // namespace lumavid

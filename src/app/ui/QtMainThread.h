#pragma once

#include "engine/runtime/MainThread.h"

#include <QObject>
#include <exception>

namespace lumavid {

// The main-thread dispatcher of the desktop program. Hand-overs are queued to the thread that
// created the dispatcher (the UI thread) with a blocking queued call; on that thread they run at
// once. An exception thrown by a hand-over is given to the application's exception handler and
// never reaches the waiting thread.
class TQtMainThreadDispatcher : public TMainThreadDispatcher {
public:
    TQtMainThreadDispatcher();

    bool IsMainThread() const override;
    void RunInMainThread(const std::function<void()>& fn) override;
    void ProcessPendingMessages() override;

private:
    static void RunGuarded(const std::function<void()>& fn);

    QObject FContext; // lives in the UI thread; queued calls are delivered to it
};

// Installs a dispatcher for its lifetime and removes it again.
class TMainThreadDispatcherInstallation {
public:
    TMainThreadDispatcherInstallation() { InstallMainThreadDispatcher(&FDispatcher); }
    ~TMainThreadDispatcherInstallation() { InstallMainThreadDispatcher(nullptr); }
    TMainThreadDispatcherInstallation(const TMainThreadDispatcherInstallation&) = delete;
    TMainThreadDispatcherInstallation& operator=(const TMainThreadDispatcherInstallation&) = delete;

private:
    TQtMainThreadDispatcher FDispatcher;
};

} // namespace lumavid

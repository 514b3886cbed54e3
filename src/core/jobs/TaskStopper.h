#pragma once

// Stops the engine task a worker thread runs, from any other thread. A stop that comes before the
// task is armed keeps it from starting; one that comes after it was disarmed reaches nothing.

#include <atomic>
#include <mutex>

namespace lumavid {

class TFFmpeg;

class TTaskStopper {
public:
    // The task is reachable by Stop while this lives. False when a stop came first: the task is
    // then not to be started.
    class TArmed {
    public:
        TArmed(TTaskStopper& stopper, TFFmpeg& task);
        ~TArmed();
        TArmed(const TArmed&) = delete;
        TArmed& operator=(const TArmed&) = delete;

        explicit operator bool() const { return FArmed; }

    private:
        TTaskStopper& FStopper;
        bool FArmed;
    };

    // Any thread: the armed task ends as soon as it can, and no task is armed from now on.
    void Stop();
    bool Stopped() const { return FStopped; }

private:
    std::mutex FLock;
    TFFmpeg* FTask = nullptr; // the armed task, under FLock
    std::atomic<bool> FStopped{false};
};

} // namespace lumavid

#pragma once

// The conversion engine as the driver steers it: one run over every task of the list, pause,
// resume, stop all or one task, and the run's events delivered on the UI thread. The program's
// implementation wraps the engine component; tests put a fake in its place.

#include "engine/component/FFEvents.h"

#include <QObject>
#include <functional>
#include <memory>

namespace lumavid {

class TFFmpegVCL;
class TFrameOverlay;

// Handlers of a run's events. Both run on the UI thread: progress while the task's converting
// thread waits for it, the ends of tasks in the order the engine raised them (the notifying
// thread does not wait), the end of the whole run (TaskIndex -1) last.
struct TConversionHandlers {
    std::function<void(const TProgressInfo& info)> OnProgress;
    std::function<void(const TTerminateInfo& info)> OnTerminate;
};

class TConversionEngine {
public:
    virtual ~TConversionEngine() = default;

    // Set while no run is working.
    virtual void SetHandlers(TConversionHandlers handlers) = 0;
    // Starts a run over every task, at most threadCount at once, their threads at priority
    // (0 idle, 1 lowest, 2 lower, 3 normal).
    virtual void Start(int threadCount, int priority) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Stops the running tasks and lets every pending one end without running; returns once the
    // conversion threads have ended, serving the UI thread's hand-overs meanwhile.
    virtual void StopAll() = 0;
    // The same for the task at index only; a task that has not started yet will not run.
    virtual void StopTask(int index) = 0;
    // The task has been converting or has ended (it was not waiting for its turn).
    virtual bool TaskStarted(int index) const = 0;
};

// The engine component of the program as the driver's engine. Progress reaches the handlers
// through the engine's own hand-over to the main thread (one report a second per task); the ends
// of tasks are queued to the UI thread by the notifying thread. Every video frame of a task whose
// output asks for the custom hook is drawn by overlay on its conversion thread. Events raised
// after this object is gone are dropped.
class TEngineConversion : public TConversionEngine {
public:
    // Must be created on the UI thread; engine and overlay must outlive it.
    TEngineConversion(TFFmpegVCL& engine, const TFrameOverlay& overlay);
    ~TEngineConversion() override;
    TEngineConversion(const TEngineConversion&) = delete;
    TEngineConversion& operator=(const TEngineConversion&) = delete;

    void SetHandlers(TConversionHandlers handlers) override;
    void Start(int threadCount, int priority) override;
    void Pause() override;
    void Resume() override;
    void StopAll() override;
    void StopTask(int index) override;
    bool TaskStarted(int index) const override;

    // The progress interval of the desktop program: one report per second per running task.
    static constexpr int kProgressInterval = 1000;

private:
    struct TLink;
    TFFmpegVCL& FEngine;
    std::shared_ptr<TLink> FLink; // shared with the engine's handlers, which may outlive this
};

} // namespace lumavid

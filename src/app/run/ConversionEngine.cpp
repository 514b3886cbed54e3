#include "app/run/ConversionEngine.h"

#include "app/run/FrameOverlay.h"
#include "engine/component/FFmpegVCL.h"

#include <algorithm>
#include <mutex>

namespace lumavid {

// What the engine's handlers reach. Target is the UI thread's receiver of the queued ends; it is
// cleared (under Lock) when the driver's engine goes, and the posted calls still waiting for it
// go with it.
struct TEngineConversion::TLink {
    std::mutex Lock;
    std::unique_ptr<QObject> Target = std::make_unique<QObject>();
    TConversionHandlers Handlers; // UI thread only
};

TEngineConversion::TEngineConversion(TFFmpegVCL& engine, const TFrameOverlay& overlay)
    : FEngine(engine), FLink(std::make_shared<TLink>()) {
    FEngine.SetProgressInterval(kProgressInterval);
    FEngine.SetTriggerEventInMainThread(true);
    std::weak_ptr<TLink> weak = FLink;
    FEngine.SetOnProgress([weak](TCustomFFmpegVCL*, TProgressInfo* info) {
        // On the UI thread: the link lives as long as this object.
        if (const auto link = weak.lock(); link && link->Handlers.OnProgress)
            link->Handlers.OnProgress(*info);
    });
    FEngine.SetOnTerminate([weak](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        const auto link = weak.lock();
        if (!link) return;
        std::lock_guard lock(link->Lock);
        if (!link->Target) return;
        // Queued calls to one receiver are delivered in the order they were posted.
        QMetaObject::invokeMethod(
            link->Target.get(),
            [weak, info] {
                if (const auto alive = weak.lock(); alive && alive->Handlers.OnTerminate)
                    alive->Handlers.OnTerminate(info);
            },
            Qt::QueuedConnection);
    });
    FEngine.SetOnCustomHook([&engine, &overlay](TCustomFFmpegVCL*, THookInfo* info) {
        overlay.Draw(engine.Tasks(info->TaskIndex)->OutputOptions(0), *info);
    });
}

TEngineConversion::~TEngineConversion() {
    std::unique_ptr<QObject> target;
    {
        std::lock_guard lock(FLink->Lock);
        target = std::move(FLink->Target);
    }
    FLink->Handlers = {};
}

void TEngineConversion::SetHandlers(TConversionHandlers handlers) {
    FLink->Handlers = std::move(handlers);
}

void TEngineConversion::Start(int threadCount, int priority) {
    FEngine.SetThreadPriority(TThreadPriority(std::clamp(priority, 0, 3)));
    FEngine.Start(std::max(threadCount, 1));
}

void TEngineConversion::Pause() {
    FEngine.Pause();
}

void TEngineConversion::Resume() {
    FEngine.Resume();
}

void TEngineConversion::StopAll() {
    FEngine.Stop(true);
}

void TEngineConversion::StopTask(int index) {
    if (index >= 0 && index < FEngine.TasksCount()) FEngine.Tasks(index)->Stop(true);
}

bool TEngineConversion::TaskStarted(int index) const {
    if (index < 0 || index >= FEngine.TasksCount()) return false;
    const TFFmpeg* task = FEngine.Tasks(index);
    return task->Converting() || task->Terminated();
}

} // namespace lumavid

#include "core/jobs/TaskStopper.h"

#include "engine/component/FFmpegTask.h"

namespace lumavid {

TTaskStopper::TArmed::TArmed(TTaskStopper& stopper, TFFmpeg& task) : FStopper(stopper) {
    const std::lock_guard lock(stopper.FLock);
    FArmed = !stopper.FStopped;
    if (FArmed) stopper.FTask = &task;
}

TTaskStopper::TArmed::~TArmed() {
    const std::lock_guard lock(FStopper.FLock);
    FStopper.FTask = nullptr;
}

void TTaskStopper::Stop() {
    const std::lock_guard lock(FLock);
    FStopped = true;
    // Before the task starts converting this makes its start end at once; while it converts,
    // its loop ends at the next packet, or its quality search at the next trial.
    if (FTask != nullptr) FTask->Stop(false);
}

} // namespace lumavid

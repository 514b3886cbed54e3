/*
 * Keeps one process-wide atomic count of running tasks and divides the cores by it.
 */
#include "engine/CodecThreads.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace lumavid {

namespace {

std::atomic<int> RunningTasks{0};

} // namespace

int CodecThreadCount(int cores, int runningTasks) {
    // Eight cores and three tasks give 2; two cores and five tasks give 0, raised to 1. The inner
    // floors cover an unknown core count (0) and a zero divisor.
    return std::max(1, std::max(1, cores) / std::max(1, runningTasks));
}

int CodecThreadCount() {
    return CodecThreadCount(static_cast<int>(std::thread::hardware_concurrency()),
                            RunningTasks.load());
}

int RunningTaskCount() {
    return RunningTasks.load();
}

TRunningTaskScope::TRunningTaskScope() {
    ++RunningTasks;
}

TRunningTaskScope::~TRunningTaskScope() {
    --RunningTasks;
}

} // namespace lumavid

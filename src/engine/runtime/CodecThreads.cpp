/*
 * Derives a codec's thread count from the cores and an atomic count of running tasks, which scope
 * objects raise and lower.
 */
#include "engine/runtime/CodecThreads.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace lumavid {

namespace {

std::atomic<int> RunningTasks{0};

} // namespace

int CodecThreadCount(int cores, int runningTasks) {
    if (runningTasks <= 1) return 0; // alone: the library's own choice for this machine
    // 8 cores and 3 tasks give 2; 0 cores, meaning unknown, count as 1.
    return std::max(1, std::max(1, cores) / runningTasks);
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

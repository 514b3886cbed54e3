#pragma once

// How many threads each codec gets. Codecs of one running task share the machine with the codecs
// of the other running tasks: each gets all cores while one task runs, and the cores divided by
// the number of running tasks while several run.

namespace lumavid {

// The thread count for a codec opened now (at least 1).
int CodecThreadCount();
// The same for a given number of cores and running tasks (0 running tasks counts as one).
int CodecThreadCount(int cores, int runningTasks);

// The process-wide count of running conversion tasks, kept by the engine component.
int RunningTaskCount();

// Counts one running task for its lifetime.
class TRunningTaskScope {
public:
    TRunningTaskScope();
    ~TRunningTaskScope();
    TRunningTaskScope(const TRunningTaskScope&) = delete;
    TRunningTaskScope& operator=(const TRunningTaskScope&) = delete;
};

} // namespace lumavid

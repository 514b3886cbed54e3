#pragma once

// How many threads each codec gets, decided when a run opens it. Codecs of one running task share
// the machine with the codecs of the other running tasks: while one task runs the library chooses
// for the whole machine (which may use more threads than cores, to keep them busy); while several
// run, each codec gets the cores divided by the number of running tasks.

namespace lumavid {

// The thread count for a codec opened now: 0 (the library's automatic choice) or at least 1.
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

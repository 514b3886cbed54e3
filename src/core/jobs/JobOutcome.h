#pragma once

#include "core/jobs/JobBuilder.h"
#include "engine/component/FFEvents.h"

#include <string>

namespace lumavid {

enum class TTaskOutcome {
    Finished,   // converted to its end
    Stopped,    // stopped while converting: its output is valid, only shorter
    NotStarted, // stopped before its turn came
    Failed      // ended with the engine's message
};

struct TTaskResult {
    TTaskOutcome Outcome = TTaskOutcome::NotStarted;
    std::string Message; // the engine's message of a failed task
    std::string Warning; // of a task that converted: why its output may be damaged; else empty
    TQualityOutcome Quality;
};

// The outcome of a task from its terminate notification; started tells whether the task had run
// or was running when it was stopped (a task stopped before its turn reports neither finished
// nor failed, like one stopped while converting).
TTaskResult ResultOf(const TTerminateInfo& info, bool started);

// What became of a job's files once its task ended.
struct TJobFinish {
    bool Named = false;        // the output carries its final name
    std::string FinalFileName; // the path of the named output: the job's FinalFileName, or the
                               // next free name when a file took that one meanwhile
    std::string Error;         // why it could not be given its final name; empty otherwise
};

// Gives the working file (FileName) of a finished or stopped job, or merge, its final name
// (FinalFileName; GiveFinalName: never replacing a file); when that fails the output stays under
// its working name. The working file of a job that failed is removed instead, so no final name is
// given to a file that holds no conversion. A job that never ran made no working file: a file of
// its working name, like one that another writer holds, is left alone.
TJobFinish FinishJob(const TOutputOptions& output, const TTaskResult& result);

// The result a job ends with once FinishJob dealt with its output: result itself, or, when the
// output could not be named, Failed with a message that names the final name, the reason and the
// working file the output is kept as.
TTaskResult EndResult(const TOutputOptions& output, const TTaskResult& result,
                      const TJobFinish& finish);

} // namespace lumavid

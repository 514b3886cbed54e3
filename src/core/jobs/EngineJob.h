#pragma once

#include "core/jobs/JobBuilder.h"
#include "engine/component/FFmpegVCL.h"

#include <optional>
#include <string>

namespace lumavid {

// Hands a job to the engine as the file list does, its input opened once: a task opens the input
// with the input record (appended, or inserted at index when that is below the number of tasks),
// make turns what the task's own probe shows of the opened input into the job, the job's working
// file becomes the task's output (created when the task runs; the task then closes its input
// until its run) and its name goes into the task.
// Added with the job in job. NotOpened, with the engine's reason in error, when the input cannot
// be opened; Refused, with "Cannot convert, error: ..." in error, when the output cannot be set.
// No task is left behind on failure.
TAddOutcome AddToEngine(TFFmpegVCL& engine, const TInputOptions& input, const TJobMaker& make,
                        std::optional<TJob>& job, std::string& error, int index = -1);

} // namespace lumavid

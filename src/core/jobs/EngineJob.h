#pragma once

#include "core/jobs/JobBuilder.h"
#include "engine/component/FFmpegVCL.h"

#include <string>

namespace lumavid {

// Hands the job to the engine as the file list does: a task with the job's input, the job's
// working file as its output (the engine creates it) and the working file's name in the task. The
// task is appended, or inserted at index when that is below the number of tasks.
// False with the message to show in error ("File open error! ..." when the input cannot be opened,
// "Cannot convert, error: ..." when the output cannot be set; no task is left behind then).
bool AddToEngine(TFFmpegVCL& engine, TJob& job, std::string& error, int index = -1);

} // namespace lumavid

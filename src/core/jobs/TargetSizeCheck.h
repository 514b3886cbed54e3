#pragma once

#include "core/jobs/OptionBuilder.h"
#include "engine/options/OptionRecords.h"

#include <string>

namespace lumavid {

// Why a job's output cannot meet its target size, known before it runs: the audio alone, at the
// job's audio bit rate for the output's duration (after a trim), takes what the target allows.
// Empty when it can, when the job has no target, or when the duration or the audio's bit rate is
// left to the run to find out.
std::string TargetSizeProblem(const TOutputOptions& output, const TInputFacts& input);

} // namespace lumavid

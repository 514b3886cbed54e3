/*
 * Works out the output's duration and audio bit rate and lets SizeTargetProblem judge them against
 * the target size.
 */
#include "core/jobs/TargetSizeCheck.h"

#include "engine/options/SizeTarget.h"

namespace lumavid {

std::string TargetSizeProblem(const TOutputOptions& output, const TInputFacts& input) {
    if (output.TargetSizeBytes <= 0) return {};
    const std::int64_t duration =
        output.TimeLength != kNoTimestamp ? output.TimeLength : input.Duration;
    // Audio that is absent or disabled counts as 0 bit/s, so its unknown rate does not stop the
    // check.
    const bool audio = input.HasAudio && !output.DisableAudio;
    if (duration <= 0 || (audio && output.AudioBitrate <= 0)) return {};
    TSizeBudget budget;
    budget.TargetBytes = output.TargetSizeBytes;
    // Microseconds become seconds: 90,000,000 gives 90.0.
    budget.Seconds = double(duration) / 1e6;
    budget.AudioBitRate = audio ? output.AudioBitrate : 0;
    return SizeTargetProblem(budget);
}

} // namespace lumavid

#pragma once

// A job's quality target in its record: what the search's setting depends on, the outcome of a
// run taken into the record, and how the outcome is told.

#include "core/jobs/JobRecord.h"
#include "engine/component/FFEvents.h"

#include <string>

namespace lumavid {

// A score this far under the target marks the job.
inline constexpr double kQualityShortfall = 0.005;

// What a search's setting holds for: the input, the clip, the profile, every setting that changes
// the picture, and the target. A job keeps its setting while this stays the same.
std::string QualitySearchKey(const TOutFileSet& job);

// The quality fields of the engine's record of the job: the target, and the kept setting when it
// was searched for these settings.
void ApplyQualityTarget(const TOutFileSet& job, TOutputOptions& options);

// Takes what a run of the job made of its target into the record: the setting it used and what
// it was chosen for, the forecast and the measured score.
void KeepQualityOutcome(TOutFileSet& job, const TQualityOutcome& outcome);

// "crf 23.4": a setting of the encoders' constant-quality scale.
std::string QualitySettingText(double setting);
// QualitySettingText of a record with a kept setting, with ", ssim 0.9853" once measured and
// " (under 0.985)" when that is more than kQualityShortfall under the target; empty without a
// kept setting.
std::string QualityText(const TOutFileSet& job);

// The score is more than kQualityShortfall under the target.
bool QualityShortOfTarget(const TOutFileSet& job);

} // namespace lumavid

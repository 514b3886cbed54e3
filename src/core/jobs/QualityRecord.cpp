/*
 * Links a job's quality target to the setting a search found for it. KeepQualityOutcome stores the
 * setting together with a key built from the job's current settings, and ApplyQualityTarget hands
 * that setting to the engine only while a freshly built key still equals the stored one. The
 * remaining functions turn the stored setting and score into text.
 */
#include "core/jobs/QualityRecord.h"

#include "core/jobs/OptionBuilder.h"

#include <cstdio>
#include <type_traits>

namespace lumavid {

namespace {

std::string Number(double value, const char* format = "%g") {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// A setting that changes the search's result has to be part of this key, or a stale quality
// setting would be reused after an edit. Unticked boxes add "-" in place of their value, so
// editing a crop size while crop is off keeps the key.
std::string QualitySearchKey(const TOutFileSet& job) {
    std::string key = job.FileName;
    auto add = [&key](const auto& part) {
        key += '|';
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, std::string>)
            key += part;
        else
            key += std::to_string(part);
    };
    add(ClipActive(job)
            ? std::to_string(job.TrimStart) + "-" + std::to_string(job.TrimEnd)
            : std::string());
    for (const int number : {job.ProfileCategory, job.ProfileItem,
                             job.Norm, job.AspectRatio})
        add(number);
    // A box's value counts only while the box is ticked.
    auto ticked = [&](bool checked, const std::string& text) { add(checked ? text : "-"); };
    for (const int side : {job.CropTop, job.CropBottom, job.CropLeft, job.CropRight})
        ticked(job.CropOn, std::to_string(side));
    for (const int side : {job.PadTop, job.PadBottom, job.PadLeft, job.PadRight})
        ticked(job.PadOn, std::to_string(side));
    ticked(job.ScaleOn, job.ScaleSize);
    ticked(job.RotateOn, job.RotateAngle);
    ticked(job.TimestampsOn, job.TimestampExpression);
    for (const bool flag : {job.FlipVertical, job.FlipHorizontal, job.Negate,
                            job.ImageOverlayOn, job.TextOverlayOn})
        add(int(flag));
    add(job.QualityMetric);
    add(Number(job.QualityTarget));
    return key;
}

void ApplyQualityTarget(const TOutFileSet& job, TOutputOptions& options) {
    if (!job.QualityTargetOn) return;
    options.QualityTarget = job.QualityTarget;
    options.QualityMetric = job.QualityMetric;
    // On a mismatch the record's own QualitySetting is left alone, and the target still goes
    // through.
    if (job.QualitySetting >= 0 && job.QualitySearchKey == QualitySearchKey(job))
        options.QualitySetting = job.QualitySetting;
}

// The key is built from the job as it is now, so the job must still hold the settings the run
// used. An outcome without a setting leaves the earlier result in place.
void KeepQualityOutcome(TOutFileSet& job, const TQualityOutcome& outcome) {
    if (outcome.Setting < 0) return;
    job.QualitySetting = outcome.Setting;
    job.QualitySearchKey = QualitySearchKey(job);
    // A run that reused a kept setting made no forecast, so the earlier one stays.
    if (outcome.Searched) {
        job.QualityPredictedBytes = outcome.PredictedBytes;
        job.QualityPredictedSeconds = outcome.PredictedSeconds;
    }
    job.QualityScore = outcome.Score;
}

// A negative score means not measured and does not count as short. With a target of 0.985, a score
// of 0.979 is short and 0.982 is not.
bool QualityShortOfTarget(const TOutFileSet& job) {
    return job.QualityScore >= 0 && job.QualityScore < job.QualityTarget - kQualityShortfall;
}

std::string QualitySettingText(double setting) {
    return "crf " + Number(setting);
}

std::string QualityText(const TOutFileSet& job) {
    if (job.QualitySetting < 0) return {};
    std::string text = QualitySettingText(job.QualitySetting);
    if (job.QualityScore >= 0)
        text += ", " + job.QualityMetric + " " + Number(job.QualityScore, "%.4f");
    if (QualityShortOfTarget(job)) text += " (under " + Number(job.QualityTarget) + ")";
    return text;
}

} // namespace lumavid

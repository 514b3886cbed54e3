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
            ? std::to_string(job.trcPreviewSelStart) + "-" + std::to_string(job.trcPreviewSelEnd)
            : std::string());
    for (const int number : {job.cbxProfile1ItemIndex, job.cbxProfile2ItemIndex,
                             job.grpNormItemIndex, job.grpAspectRatioItemIndex})
        add(number);
    // A box's text counts only while the box is ticked.
    auto ticked = [&](bool checked, const std::string& text) { add(checked ? text : "-"); };
    for (const std::string* side :
         {&job.edtCropTopText, &job.edtCropBottomText, &job.edtCropLeftText, &job.edtCropRightText})
        ticked(job.chkCropChecked, *side);
    for (const std::string* side :
         {&job.edtPadTopText, &job.edtPadBottomText, &job.edtPadLeftText, &job.edtPadRightText})
        ticked(job.chkPadChecked, *side);
    ticked(job.chkScaleChecked, job.edtScaleText);
    ticked(job.chkRotateChecked, job.edtRotateText);
    ticked(job.chkSetPTSChecked, job.edtSetPTSText);
    for (const bool flag : {job.chkVertFlipChecked, job.chkHoriFlipChecked, job.chkNegateChecked,
                            job.chkAddImageChecked, job.chkDelphiHookTxtChecked})
        add(int(flag));
    add(job.QualityMetric);
    add(Number(job.QualityTarget));
    return key;
}

void ApplyQualityTarget(const TOutFileSet& job, TOutputOptions& options) {
    if (!job.QualityTargetOn) return;
    options.QualityTarget = job.QualityTarget;
    options.QualityMetric = job.QualityMetric;
    if (job.QualitySetting >= 0 && job.QualitySearchKey == QualitySearchKey(job))
        options.QualitySetting = job.QualitySetting;
}

void KeepQualityOutcome(TOutFileSet& job, const TQualityOutcome& outcome) {
    if (outcome.Setting < 0) return;
    job.QualitySetting = outcome.Setting;
    job.QualitySearchKey = QualitySearchKey(job);
    if (outcome.Searched) {
        job.QualityPredictedBytes = outcome.PredictedBytes;
        job.QualityPredictedSeconds = outcome.PredictedSeconds;
    }
    job.QualityScore = outcome.Score;
}

bool QualityShortOfTarget(const TOutFileSet& job) {
    return job.QualityScore >= 0 && job.QualityScore < job.QualityTarget - kQualityShortfall;
}

std::string QualityText(const TOutFileSet& job) {
    if (job.QualitySetting < 0) return {};
    std::string text = "crf " + Number(job.QualitySetting);
    if (job.QualityScore >= 0)
        text += ", " + job.QualityMetric + " " + Number(job.QualityScore, "%.4f");
    if (QualityShortOfTarget(job)) text += " (under " + Number(job.QualityTarget) + ")";
    return text;
}

} // namespace lumavid

/*
 * Converts between a job record and the values the edit dialog shows, and checks those values
 * before they are used. FormOfRecord fills the form; RecordOfForm writes it back over a base
 * record, so that fields the form does not hold survive. CheckEditSettings judges the settings
 * against facts about the picture, overlay image and encoder, and reports one problem at a time.
 * Facts that are unknown, given as 0 or empty, skip their checks, except for the overlay image's
 * size, which must be known.
 */
#include "core/edit/EditForm.h"

#include "base/TextParse.h"
#include "core/edit/FrameStepper.h"
#include "engine/options/SizeTarget.h"
#include "engine/quality/QualitySearch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace lumavid {

namespace {

std::string DigitsOnly(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

// Two sizes of one axis against the picture's.
bool LeavesNoPicture(int a, int b, int picture) {
    // Cropping 320 from both sides of a 640 picture leaves nothing, so equality counts. The sum is
    // made in 64 bits, as two large ints would overflow.
    return picture > 0 && std::int64_t(a) + b >= picture;
}

bool PadTooLarge(int a, int b, int picture) {
    // Unlike cropping, padding may add up to exactly the picture's size.
    return picture > 0 && std::int64_t(a) + b > picture;
}

} // namespace

int SizeOfText(const std::string& text) {
    const std::string digits = DigitsOnly(text);
    if (digits.empty()) return 0;
    // Signs and other characters are already gone, so "-12 px" gives 12; a number too long to
    // parse or above the int range becomes INT32_MAX.
    return int(std::min<std::int64_t>(ParseInteger64(digits).value_or(INT32_MAX), INT32_MAX));
}

TEditForm FormOfRecord(const TOutFileSet& record) {
    TEditForm form;
    form.FileName = record.FileName;
    form.Profile1 = record.ProfileCategory;
    form.Profile2 = record.ProfileItem;
    form.StartTime = record.TrimStart;
    form.EndTime = record.TrimEnd;
    form.StartPositionFrames = record.StartPositionFrames;
    // The clip can be ticked only when its range is valid, so a record with TrimOn and a bad range
    // shows it unticked.
    form.CutClipEnabled = ClipRangeValid(record.TrimStart, record.TrimEnd);
    form.CutClipChecked = form.CutClipEnabled && record.TrimOn;
    // Copies just the TEditSettings part of the record.
    form.Settings = record;
    return form;
}

TOutFileSet RecordOfForm(const TEditForm& form, const TOutFileSet& base) {
    TOutFileSet record = base;
    // Assigns the settings part alone. It has to come before the limits below, which correct the
    // values it brings in.
    static_cast<TEditSettings&>(record) = form.Settings;
    for (int* size : {&record.CropTop, &record.CropBottom, &record.CropLeft, &record.CropRight,
                      &record.PadTop, &record.PadBottom, &record.PadLeft, &record.PadRight})
        *size = std::max(*size, 0);
    record.ImageOpacity = std::clamp(record.ImageOpacity, 0, 255);
    record.FileName = form.FileName;
    record.ProfileCategory = form.Profile1;
    record.ProfileItem = form.Profile2;
    record.TrimStart = form.StartTime;
    record.TrimEnd = form.EndTime;
    record.StartPositionFrames = form.StartPositionFrames;
    // Checked again, since the times may have changed after the box was ticked.
    record.TrimOn = form.CutClipChecked && ClipRangeValid(form.StartTime, form.EndTime);
    return record;
}

TEditProblem CheckEditSettings(const TEditSettings& s, const TEditCheckFacts& facts) {
    // The order of the tests decides which problem is reported when several apply.
    if (s.VolumeOn && (s.Volume < 1 || s.Volume > kMaxAudioVolume)) return TEditProblem::Volume;
    if (s.CropOn && (LeavesNoPicture(s.CropLeft, s.CropRight, facts.PictureWidth) ||
                     LeavesNoPicture(s.CropTop, s.CropBottom, facts.PictureHeight)))
        return TEditProblem::CropTooLarge;
    if (s.PadOn && (PadTooLarge(s.PadLeft, s.PadRight, facts.PictureWidth) ||
                    PadTooLarge(s.PadTop, s.PadBottom, facts.PictureHeight)))
        return TEditProblem::PadTooLarge;
    if (s.ImageOverlayOn) {
        // An overlay image without a size counts as unreadable, even when the picture's size is
        // unknown.
        if (facts.ImageWidth <= 0 || facts.ImageHeight <= 0) return TEditProblem::ImageUnreadable;
        if (facts.PictureWidth > 0 &&
            (facts.ImageWidth > facts.PictureWidth || facts.ImageHeight > facts.PictureHeight))
            return TEditProblem::ImageTooLarge;
    }
    if (s.TextOverlayOn && TrimText(s.TextOverlay).empty()) return TEditProblem::EmptyText;
    // Before the encoder test, so a size target combined with a quality target is reported as
    // TargetSize whatever the encoder.
    if (!TargetSizeProblemOf(s, facts).empty()) return TEditProblem::TargetSize;
    if (s.QualityTargetOn && !facts.VideoEncoder.empty() &&
        QualityScaleOf(facts.VideoEncoder) == nullptr)
        return TEditProblem::QualityEncoder;
    return TEditProblem::None;
}

std::int64_t TargetSizeBytesOfText(const std::string& megabytes) {
    std::string text = TrimText(megabytes);
    // from_chars knows only the decimal point, whatever the locale, so "1,5" is read as 1.5 and
    // gives 1500000 bytes.
    std::replace(text.begin(), text.end(), ',', '.');
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "700 MB" stops at the space and gives 0, which means no
    // target. from_chars also accepts "inf" and "nan", hence the isfinite test.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0 || value > 1e9)
        return 0;
    return std::llround(value * 1e6);
}

std::string TargetSizeText(std::int64_t bytes) {
    if (bytes <= 0) return {};
    char text[32];
    // Six significant digits, so large sizes lose detail: 1234567890 bytes become "1234.57". A
    // locale's decimal comma is read back by TargetSizeBytesOfText.
    std::snprintf(text, sizeof text, "%.6g", double(bytes) / 1e6);
    return text;
}

std::string TargetSizeProblemOf(const TEditSettings& settings, const TEditCheckFacts& facts) {
    if (settings.TargetSizeBytes <= 0) return {};
    if (settings.QualityTargetOn)
        return "the quality target chooses the video's bit rate instead; use one of the two";
    // Without a duration no bit rate can be worked out, so the target passes unjudged.
    if (facts.OutputDuration <= 0) return {};
    TSizeBudget budget;
    budget.TargetBytes = settings.TargetSizeBytes;
    budget.Seconds = double(facts.OutputDuration) / 1e6;
    budget.AudioBitRate = facts.AudioBitRate;
    return SizeTargetProblem(budget);
}

} // namespace lumavid

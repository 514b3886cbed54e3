#include "core/edit/EditForm.h"

#include "base/TextParse.h"
#include "core/edit/FrameStepper.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace lumavid {

namespace {

std::string SizeText(const std::string& text) {
    std::string digits = DigitsOnly(text);
    return digits.empty() ? "0" : digits;
}

void KeepDigits(std::initializer_list<std::string*> texts) {
    for (std::string* text : texts)
        *text = SizeText(*text);
}

// A crop or pad text as the converter reads it: 0 when it has no number, and a number too large
// for an integer is larger than any picture.
std::int64_t Size(const std::string& text) {
    const std::string digits = DigitsOnly(text);
    if (digits.empty()) return 0;
    return std::min<std::int64_t>(ParseInteger64(digits).value_or(INT32_MAX), INT32_MAX);
}

// Two sizes of one axis against the picture's.
bool LeavesNoPicture(const std::string& a, const std::string& b, int picture) {
    return picture > 0 && Size(a) + Size(b) >= picture;
}

bool PadTooLarge(const std::string& a, const std::string& b, int picture) {
    return picture > 0 && Size(a) + Size(b) > picture;
}

} // namespace

std::string DigitsOnly(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

TEditForm FormOfRecord(const TOutFileSet& record) {
    TEditForm form;
    form.FileName = record.FileName;
    form.Profile1 = record.ProfileCategory;
    form.Profile2 = record.ProfileItem;
    form.StartTime = record.TrimStart;
    form.EndTime = record.TrimEnd;
    form.StartPositionFrames = record.StartPositionFrames;
    form.CutClipEnabled = ClipRangeValid(record.TrimStart, record.TrimEnd);
    form.CutClipChecked = form.CutClipEnabled && record.TrimOn;
    form.Settings = record;
    return form;
}

TOutFileSet RecordOfForm(const TEditForm& form, const TOutFileSet& base) {
    TOutFileSet record = base;
    static_cast<TEditSettings&>(record) = form.Settings;
    KeepDigits({&record.CropTop, &record.CropBottom, &record.CropLeft,
                &record.CropRight, &record.PadTop, &record.PadBottom,
                &record.PadLeft, &record.PadRight});
    record.ImageOpacity = std::clamp(record.ImageOpacity, 0, 255);
    record.FileName = form.FileName;
    record.ProfileCategory = form.Profile1;
    record.ProfileItem = form.Profile2;
    record.TrimStart = form.StartTime;
    record.TrimEnd = form.EndTime;
    record.StartPositionFrames = form.StartPositionFrames;
    record.TrimOn = form.CutClipChecked && ClipRangeValid(form.StartTime, form.EndTime);
    return record;
}

TEditProblem CheckEditSettings(const TEditSettings& s, const TEditCheckFacts& facts) {
    if (s.VolumeOn) {
        const auto volume = ParseInteger(TrimText(s.Volume));
        if (!volume || *volume < 1 || *volume > kMaxAudioVolume) return TEditProblem::Volume;
    }
    if (s.CropOn &&
        (LeavesNoPicture(s.CropLeft, s.CropRight, facts.PictureWidth) ||
         LeavesNoPicture(s.CropTop, s.CropBottom, facts.PictureHeight)))
        return TEditProblem::CropTooLarge;
    if (s.PadOn && (PadTooLarge(s.PadLeft, s.PadRight, facts.PictureWidth) ||
                            PadTooLarge(s.PadTop, s.PadBottom, facts.PictureHeight)))
        return TEditProblem::PadTooLarge;
    if (s.ImageOverlayOn) {
        if (facts.ImageWidth <= 0 || facts.ImageHeight <= 0) return TEditProblem::ImageUnreadable;
        if (facts.PictureWidth > 0 &&
            (facts.ImageWidth > facts.PictureWidth || facts.ImageHeight > facts.PictureHeight))
            return TEditProblem::ImageTooLarge;
    }
    if (s.TextOverlayOn && TrimText(s.TextOverlay).empty())
        return TEditProblem::EmptyText;
    return TEditProblem::None;
}

} // namespace lumavid

#pragma once

// core/edit: what the edit dialog works with, without a toolkit: its form and checks, frame
// stepping, overlay blending, and the before-and-after compare.

// The values the edit dialog's controls hold for one job, and the two mappings between them and
// the job record; plus the checks a form must pass before it is written into a job.

#include "core/jobs/JobRecord.h"

#include <cstdint>
#include <string>

namespace lumavid {

// The largest audio volume the converter takes: it scales 16-bit samples in 32-bit arithmetic,
// so a larger factor would overflow. 256 leaves the volume unchanged.
inline constexpr int kMaxAudioVolume = 65536;

// What the dialog shows. The settings carry every edit, box and choice of the option pages, named
// after their controls (see TEditSettings).
struct TEditForm {
    std::string FileName;
    int Profile1 = -1; // category and item of the profile lists
    int Profile2 = -1;
    std::int64_t StartTime = 0; // clip start and end, µs
    std::int64_t EndTime = 0;
    std::int64_t StartPositionFrames = 0; // slider position of the clip start
    bool CutClipEnabled = false;          // the range is valid, so the clip box can be ticked
    bool CutClipChecked = false;          // never ticked while it is disabled
    TEditSettings Settings;

    bool operator==(const TEditForm&) const = default;
};

// The form of a record: the clip box is enabled for a valid range only and left ticked only
// while enabled, so a job saved with an invalid ticked range reopens with the box cleared.
TEditForm FormOfRecord(const TOutFileSet& record);
// The record of a form: base with every field the dialog shows replaced. Crop and pad sizes are
// at least 0, the opacity is limited to 0 .. 255, and the clip flag is set only for a valid range.
// The output name and anything else of base stay.
TOutFileSet RecordOfForm(const TEditForm& form, const TOutFileSet& base);

// A crop or pad box's text as a size: its digits, 0 when it has none, and a number too large for
// an integer is larger than any picture.
int SizeOfText(const std::string& text);

// Why a form cannot be saved; the first problem found, in this order.
enum class TEditProblem {
    None,
    Volume,          // the volume box is set and its value is not 1 .. kMaxAudioVolume
    CropTooLarge,    // crop leaves no picture: left + right >= width or top + bottom >= height
    PadTooLarge,     // pad larger than the picture on either axis
    ImageUnreadable, // the overlay image box is set and the file is not a readable picture
    ImageTooLarge,   // the overlay picture is wider or higher than the video picture
    EmptyText,       // the overlay text box is set and the text is blank
    TargetSize,      // a target size is set and the audio alone would not fit in it
    QualityEncoder,  // a quality target is set and the video encoder has no constant-quality mode
};

// What the checks compare against.
struct TEditCheckFacts {
    int PictureWidth = 0, PictureHeight = 0; // the input's picture; 0 without video
    int ImageWidth = -1, ImageHeight = -1;   // the overlay picture as read; -1 when unreadable
    std::int64_t OutputDuration = 0;         // µs the output lasts (after a trim); 0 when unknown
    std::int64_t AudioBitRate = 0;           // bit/s of the output's audio; 0 without audio
    std::string VideoEncoder; // the libraries' encoder of the output's video; empty: unknown
};

// The target size field's text: megabytes of 1,000,000 bytes, as typed ("." or "," before the
// decimals); empty, 0 or not a number is no target.
std::int64_t TargetSizeBytesOfText(const std::string& megabytes);
std::string TargetSizeText(std::int64_t bytes); // "" for no target

// Why settings' target size cannot be met with the facts' audio and duration; empty when it can.
std::string TargetSizeProblemOf(const TEditSettings& settings, const TEditCheckFacts& facts);

TEditProblem CheckEditSettings(const TEditSettings& settings, const TEditCheckFacts& facts);

} // namespace lumavid

/*
 * Turns one job's settings, its parsed profile and the facts of its input file into the engine's
 * input and output records. GetOutputOptions fills the output record in steps whose order matters:
 * profile values first, then the job's own settings over them, then crop and pad, and after these
 * the shift of the overlay positions. The ending travels alongside as a string that several steps
 * replace, and it must be settled before the working and final names are built from it. A failed
 * overlay image is reported through a flag next to the record, not by an exception.
 */
#include "core/jobs/OptionBuilder.h"

#include "base/TextParse.h"
#include "core/jobs/QualityRecord.h"
#include "core/profiles/EncoderTables.h"

#include <algorithm>

namespace lumavid {

namespace {

constexpr int kDefaultRotation = 45;
const char* const kAspectTexts[] = {"", "4:3", "16:9", "37:20", "47:20"};

// Any choice other than 1 and 2 means automatic, so an unexpected value still gives a usable norm.
TOptionNormType NormOfChoice(int choice) {
    return choice == 1 ? ntPAL : choice == 2 ? ntNTSC : ntAuto;
}

// Crop and pad texts: an integer (0 when unreadable) truncated toward zero to an even number.
int EvenSize(int size) {
    // The remainder takes the sign of size, which is what makes this truncate toward zero: 7 gives
    // 6 and -7 gives -6.
    return size - size % 2;
}

void AppendFilter(std::string& chain, const std::string& item) {
    if (!chain.empty()) chain += ',';
    chain += item;
}

// FFmpeg runs a chain from left to right, so the order of these tests is the order of the effects:
// scaling comes before rotation, for example. A vertical flip with the scale text "640:360" gives
// "vflip,scale=640:360"; with nothing switched on the chain stays empty.
std::string VideoFilterChain(const TOutFileSet& job) {
    std::string chain;
    if (job.FlipVertical) AppendFilter(chain, "vflip");
    if (job.FlipHorizontal) AppendFilter(chain, "hflip");
    if (job.Negate) AppendFilter(chain, "negate");
    if (const std::string scale = TrimText(job.ScaleSize); job.ScaleOn && !scale.empty())
        AppendFilter(chain, "scale=" + scale);
    if (job.RotateOn) {
        // A ticked rotation with unreadable text falls back to 45, while a blank scale or
        // time-stamp text drops its filter.
        const int degrees = ParseInteger(TrimText(job.RotateAngle)).value_or(kDefaultRotation);
        AppendFilter(chain, "rotate=" + std::to_string(degrees));
    }
    if (const std::string pts = TrimText(job.TimestampExpression); job.TimestampsOn && !pts.empty())
        AppendFilter(chain, "setpts=" + pts);
    return chain;
}

void ApplyOverlayImage(const OptionBuildInput& input, TOutputBuild& out) {
    const TOutFileSet& job = input.Job;
    TOutputOptions& r = out.Options;
    r.AddImgEnabled = job.ImageOverlayOn;
    r.AddImageFileName = job.ImageOverlayFile;
    r.AddImageLeft = job.ImageOverlayLeft;
    r.AddImageTop = job.ImageOverlayTop;
    r.TransparentColor = job.ImageTransparentColor;
    // Leaving here keeps a disabled overlay from calling the reader, so it cannot set ImageFailed.
    if (!r.AddImgEnabled) return;
    std::shared_ptr<const TBitmap> picture;
    if (input.ReadImage) picture = input.ReadImage(job.ImageOverlayFile);
    // An unset reader, a failed read and an empty bitmap end alike: the overlay is switched off,
    // so the record does not ask for an image it has no bitmap for, and the caller learns of it
    // from ImageFailed.
    if (!picture || picture->Empty()) {
        r.AddImgEnabled = false;
        out.ImageFailed = true;
        return;
    }
    r.FBitmapImg = std::move(picture);
    r.AlphaBlendValue = std::clamp(job.ImageOpacity, 0, 255);
}

void ApplyOverlayText(const TOutFileSet& job, TOutputOptions& r) {
    r.AddTextEnabled = job.TextOverlayOn;
    r.AddTextString = job.TextOverlay;
    r.AddTextLeft = job.TextOverlayLeft;
    r.AddTextTop = job.TextOverlayTop;
    r.AddTextFontName = job.TextOverlayFont.Name;
    r.AddTextFontSize = job.TextOverlayFont.Size;
    r.AddTextFontColor = job.TextOverlayFont.Color;
    r.AddTextFontStyle = job.TextOverlayFont.Style;
}

// Sides are written only while their box is ticked. Otherwise the record keeps the values it came
// with, and PlaceOverlaysAfterCrop relies on unset crop sides being negative.
void ApplyCropAndPad(const TOutFileSet& job, TOutputOptions& r) {
    if (job.CropOn) {
        r.CropTop = EvenSize(job.CropTop);
        r.CropBottom = EvenSize(job.CropBottom);
        r.CropLeft = EvenSize(job.CropLeft);
        r.CropRight = EvenSize(job.CropRight);
    }
    if (job.PadOn) {
        r.PadTop = EvenSize(job.PadTop);
        r.PadBottom = EvenSize(job.PadBottom);
        r.PadLeft = EvenSize(job.PadLeft);
        r.PadRight = EvenSize(job.PadRight);
        r.PadColor = 0;
    }
}

// The overlay positions count from the picture the user sees, after the crop; the frame hook
// draws on the decoded picture before it, so they move by what the crop cuts off left and above.
// (Crop sides that are not set are negative.)
void PlaceOverlaysAfterCrop(TOutputOptions& r) {
    // Without the floor at 0 an unset side would pull the overlays left or up. A left crop of 21
    // is stored as 20, so an overlay at 10 moves to 30.
    const int left = std::max(r.CropLeft, 0), top = std::max(r.CropTop, 0);
    r.AddImageLeft += left;
    r.AddImageTop += top;
    r.AddTextLeft += left;
    r.AddTextTop += top;
}

// Calling an empty std::function throws, so the predicate is tested first and an unset one answers
// false.
bool Answer(const TNamePredicate& predicate, const std::string& name) {
    return predicate && predicate(name);
}

} // namespace

bool ClipActive(const TOutFileSet& job) {
    return job.TrimOn && job.TrimEnd > 0 && job.TrimStart < job.TrimEnd;
}

TInputOptions GetInputOptions(const OptionBuildInput& input) {
    TInputOptions options;
    options.FileName = input.Input.FileName;
    options.FileFormat = input.Input.ForceFormat;
    // The same test guards TimeLength in GetOutputOptions, so start and length are set together or
    // not at all. A trim from 2000000 to 5000000 gives TimeStart 2000000 here and TimeLength
    // 3000000 there.
    if (ClipActive(input.Job)) options.TimeStart = input.Job.TrimStart;
    return options;
}

TOutputBuild GetOutputOptions(const OptionBuildInput& input) {
    const TOutFileSet& job = input.Job;
    const TOptionNormType norm = NormOfChoice(job.Norm);
    TOutputBuild out;
    TOutputOptions& r = out.Options;
    std::string ending = InitialOutputEnding(input.Profile);

    // The job's volume and aspect ratio are written after this call so that they win over the
    // profile's.
    ApplyProfileValues(input.Profile, r);
    if (job.VolumeOn) r.AudioVolume = job.Volume;
    r.NormaliseLoudness = job.NormaliseLoudness;
    r.LoudnessTarget = job.LoudnessTarget;
    r.TargetSizeBytes = job.TargetSizeBytes;
    // Index 0 and values past the table leave the aspect ratio as it stands; 3 gives "37:20".
    if (job.AspectRatio > 0 && job.AspectRatio < int(std::size(kAspectTexts)))
        r.FrameAspectRatio = kAspectTexts[job.AspectRatio];
    ApplyProfileEncoders(input.Profile, r);
    if (ClipActive(job)) {
        r.TimeLength = job.TrimEnd - job.TrimStart;
        r.EnableClipped = true;
    }
    r.CustomHook = job.TextOverlayOn || job.ImageOverlayOn;
    r.WaterMarkEnabled = false;
    r.WaterMarkImageFileName.clear();
    ApplyOverlayImage(input, out);
    ApplyOverlayText(job, r);
    r.CopyTimestamp = job.CopyTimestamps;
    r.VideoFilters = VideoFilterChain(job);
    ending = ApplyOutputEnding(ending, norm, prPerFile, r);
    r.Info.TimeStamp = 0;
    ApplyCropAndPad(job, r);
    // Needs both the overlay positions and the crop sides in place. It adds to the positions, so a
    // second call would shift them twice.
    PlaceOverlaysAfterCrop(r);
    ending = DiscEnding(ending, norm);
    r.FileExt = ending;

    // The naming functions call their predicates without testing them, hence these wrappers around
    // predicates that may be unset.
    auto exists = [&](const std::string& path) { return Answer(input.FileExists, path); };
    auto taken = [&](const std::string& name) { return Answer(input.NameTakenByRow, name); };
    r.FileName = WorkingFileName(input.OutputFolder, ending, exists, input.WorkingNumberFrom);
    const TFinalName final =
        FinalOutputName(job.OutputFileName, input.Input.FileName, input.OutputFolder, ending, taken,
                        exists, input.NameMax);
    r.FinalFileName = final.Path;
    out.OutputFileName = final.Name;
    r.DisableSubtitle = true;
    ApplyQualityTarget(job, r);
    return out;
}

} // namespace lumavid

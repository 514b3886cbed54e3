#include "core/jobs/OptionBuilder.h"

#include "base/TextParse.h"
#include "core/jobs/QualityRecord.h"
#include "core/profiles/EncoderTables.h"

#include <algorithm>

namespace lumavid {

namespace {

constexpr int kDefaultRotation = 45;
const char* const kAspectTexts[] = {"", "4:3", "16:9", "37:20", "47:20"};

TOptionNormType NormOfChoice(int choice) {
    return choice == 1 ? ntPAL : choice == 2 ? ntNTSC : ntAuto;
}

// Crop and pad texts: an integer (0 when unreadable) truncated toward zero to an even number.
int EvenSize(const std::string& text) {
    const int value = ParseInteger(text).value_or(0);
    return value - value % 2;
}

void AppendFilter(std::string& chain, const std::string& item) {
    if (!chain.empty()) chain += ',';
    chain += item;
}

std::string VideoFilterChain(const TOutFileSet& job) {
    std::string chain;
    if (job.chkVertFlipChecked) AppendFilter(chain, "vflip");
    if (job.chkHoriFlipChecked) AppendFilter(chain, "hflip");
    if (job.chkNegateChecked) AppendFilter(chain, "negate");
    if (const std::string scale = TrimText(job.edtScaleText); job.chkScaleChecked && !scale.empty())
        AppendFilter(chain, "scale=" + scale);
    if (job.chkRotateChecked) {
        const int degrees = ParseInteger(TrimText(job.edtRotateText)).value_or(kDefaultRotation);
        AppendFilter(chain, "rotate=" + std::to_string(degrees));
    }
    if (const std::string pts = TrimText(job.edtSetPTSText); job.chkSetPTSChecked && !pts.empty())
        AppendFilter(chain, "setpts=" + pts);
    return chain;
}

void ApplyOverlayImage(const OptionBuildInput& input, TOutputBuild& out) {
    const TOutFileSet& job = input.Job;
    TOutputOptions& r = out.Options;
    r.AddImgEnabled = job.chkAddImageChecked;
    r.AddImageFileName = job.edtImageFileText;
    r.AddImageLeft = job.sEdAddImageLeftValue;
    r.AddImageTop = job.sEdAddImageTopValue;
    r.TransparentColor = job.btnTransparentColorColorValue;
    if (!r.AddImgEnabled) return;
    std::shared_ptr<const TBitmap> picture;
    if (input.ReadImage) picture = input.ReadImage(job.edtImageFileText);
    if (!picture || picture->Empty()) {
        r.AddImgEnabled = false;
        out.ImageFailed = true;
        return;
    }
    r.FBitmapImg = std::move(picture);
    r.AlphaBlendValue = std::clamp(job.edtAlphaBlendValue, 0, 255);
}

void ApplyOverlayText(const TOutFileSet& job, TOutputOptions& r) {
    r.AddTxetEnabled = job.chkDelphiHookTxtChecked;
    r.AddTxet = job.edtDelphiHookTxtText;
    r.AddTextLeft = job.sEdAddTextLeftValue;
    r.AddTextTop = job.sEdAddTextTopValue;
    r.AddTextFontDalogName = job.TextFontDalog.Name;
    r.AddTextFontDalogSize = job.TextFontDalog.Size;
    r.AddTextFontDalogColor = job.TextFontDalog.Color;
    r.AddTextFontDalogStyle = job.TextFontDalog.Style;
}

void ApplyCropAndPad(const TOutFileSet& job, TOutputOptions& r) {
    if (job.chkCropChecked) {
        r.CropTop = EvenSize(job.edtCropTopText);
        r.CropBottom = EvenSize(job.edtCropBottomText);
        r.CropLeft = EvenSize(job.edtCropLeftText);
        r.CropRight = EvenSize(job.edtCropRightText);
    }
    if (job.chkPadChecked) {
        r.PadTop = EvenSize(job.edtPadTopText);
        r.PadBottom = EvenSize(job.edtPadBottomText);
        r.PadLeft = EvenSize(job.edtPadLeftText);
        r.PadRight = EvenSize(job.edtPadRightText);
        r.PadColor = 0;
    }
}

// The overlay positions count from the picture the user sees, after the crop; the frame hook
// draws on the decoded picture before it, so they move by what the crop cuts off left and above.
// (Crop sides that are not set are negative.)
void PlaceOverlaysAfterCrop(TOutputOptions& r) {
    const int left = std::max(r.CropLeft, 0), top = std::max(r.CropTop, 0);
    r.AddImageLeft += left;
    r.AddImageTop += top;
    r.AddTextLeft += left;
    r.AddTextTop += top;
}

bool Answer(const TNamePredicate& predicate, const std::string& name) {
    return predicate && predicate(name);
}

} // namespace

bool ClipActive(const TOutFileSet& job) {
    return job.chkCutClipChecked && job.trcPreviewSelEnd > 0 &&
           job.trcPreviewSelStart < job.trcPreviewSelEnd;
}

TInputOptions GetInputOptions(const OptionBuildInput& input) {
    TInputOptions options;
    options.FileName = input.Input.FileName;
    options.FileFormat = input.Input.ForceFormat;
    if (ClipActive(input.Job)) options.TimeStart = input.Job.trcPreviewSelStart;
    return options;
}

TOutputBuild GetOutputOptions(const OptionBuildInput& input) {
    const TOutFileSet& job = input.Job;
    const TOptionNormType norm = NormOfChoice(job.grpNormItemIndex);
    TOutputBuild out;
    TOutputOptions& r = out.Options;
    std::string ending = InitialOutputEnding(input.Profile);

    ApplyProfileValues(input.Profile, r);
    if (job.chkAudioVolumeChecked)
        r.AudioVolume = ParseInteger(job.edtAudioVolumeText).value_or(-1);
    r.NormaliseLoudness = job.NormaliseLoudness;
    r.LoudnessTarget = job.LoudnessTarget;
    if (job.grpAspectRatioItemIndex > 0 &&
        job.grpAspectRatioItemIndex < int(std::size(kAspectTexts)))
        r.FrameAspectRatio = kAspectTexts[job.grpAspectRatioItemIndex];
    ApplyProfileEncoders(input.Profile, r);
    if (ClipActive(job)) {
        r.TimeLength = job.trcPreviewSelEnd - job.trcPreviewSelStart;
        r.EnableCliped = true;
    }
    r.CustomHook = job.chkDelphiHookTxtChecked || job.chkAddImageChecked;
    r.WaterMarkEnabled = false;
    r.WaterMarkImageFileName.clear();
    ApplyOverlayImage(input, out);
    ApplyOverlayText(job, r);
    r.CopyTimestamp = job.chkCopyTimestampChecked;
    r.VideoFilters = VideoFilterChain(job);
    ending = ApplyOutputEnding(ending, norm, prPerFile, r);
    r.Info.TimeStamp = 0;
    ApplyCropAndPad(job, r);
    PlaceOverlaysAfterCrop(r);
    ending = DiscEnding(ending, norm);
    r.FileExt = ending;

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

/*
 * Turns the user's settings for one job into a copy-or-encode choice for each stream and writes
 * that choice into the output options. UserChangesOf gathers labels of the settings that alter
 * pictures or sound; ApplyStreamCopy passes them, with the input's facts and the output's targets,
 * to ChooseStreamCopy. The options must be complete by then, because the targets are derived from
 * them.
 */
#include "core/jobs/StreamCopyJob.h"

#include "engine/runtime/FFmpegLogger.h"

#include <algorithm>
#include <set>

namespace lumavid {

namespace {

// ExtOptions lines that change the pictures or the sound of a stream.
const std::set<std::string> kVideoChangingOptions = {
    "vfilters", "s",      "r",         "aspect",  "croptop",  "cropbottom", "cropleft", "cropright",
    "padtop",   "padbottom", "padleft", "padright", "pix_fmt", "target",    "vhook",    "deinterlace"};
const std::set<std::string> kAudioChangingOptions = {"vol", "ar", "ac", "target"};

// Compares whole option names only, so the values given in the extra options play no part.
bool ExtChanges(const std::string& ext, const std::set<std::string>& names) {
    const std::vector<TExtOption> options = SplitExtOptions(ext);
    return std::any_of(options.begin(), options.end(),
                       [&](const TExtOption& option) { return names.count(option.Name) > 0; });
}

void Log(const std::string& text) {
    GlobalLogger().Log(nullptr, llInfo, text);
}

} // namespace

// Tests every setting instead of stopping at the first hit, so the lists can hold several labels.
// An empty list means nothing set here stands against copying that stream.
TUserChanges UserChangesOf(const TOutFileSet& record, const TOutputOptions& o) {
    TUserChanges changes;
    std::vector<std::string>& video = changes.Video;
    std::vector<std::string>& audio = changes.Audio;
    // One side is enough: crops of 0, 0, 8 and 0 have the maximum 8 and add "crop".
    if (std::max({o.CropTop, o.CropBottom, o.CropLeft, o.CropRight}) > 0) video.push_back("crop");
    if (std::max({o.PadTop, o.PadBottom, o.PadLeft, o.PadRight}) > 0) video.push_back("pad");
    if (o.CustomHook) video.push_back("overlay");
    if (!o.VideoFilters.empty()) video.push_back("filters " + o.VideoFilters);
    if (!o.FrameAspectRatio.empty()) video.push_back("aspect ratio");
    if (record.Norm != 0 || o.TargetType != ttIgnore) video.push_back("norm");
    if (ExtChanges(o.ExtOptions, kVideoChangingOptions)) video.push_back("extra options");
    // The video is coded anew to reach a size or a quality.
    if (o.TargetSizeBytes > 0) video.push_back("target size");
    if (record.QualityTargetOn) video.push_back("quality target");
    // Negative values and 256 add no label; 0 and 128 both add "volume".
    if (o.AudioVolume >= 0 && o.AudioVolume != 256) audio.push_back("volume");
    if (o.NormaliseLoudness) audio.push_back("loudness normalisation");
    // The record's Norm counts against the video alone, while a target type counts against both
    // streams.
    if (o.TargetType != ttIgnore) audio.push_back("norm");
    if (ExtChanges(o.ExtOptions, kAudioChangingOptions)) audio.push_back("extra options");
    // Without an active clip TrimStart stays unset, which differs from a trim starting at 0.
    if (ClipActive(record)) changes.TrimStart = record.TrimStart;
    return changes;
}

TStreamCopyChoice ApplyStreamCopy(const TInputFacts& input, const TOutFileSet& record,
                                  TOutputOptions& options) {
    // Both choices come back as not copied, the options stay untouched and nothing is logged.
    if (!record.CopyFittingStreams) return {};
    TStreamCopyInput facts;
    facts.Video = input.VideoStream;
    facts.Audio = input.AudioStream;
    facts.FileBitRate = input.BitRate;
    // Both targets must be read before the codecs below become "copy", or they would describe the
    // copy and not the encoding the user asked for.
    facts.VideoTarget = VideoTargetOf(options);
    facts.AudioTarget = AudioTargetOf(options);
    facts.Changes = UserChangesOf(record, options);
    const TStreamCopyChoice choice = ChooseStreamCopy(facts);
    // Size, rate and preset are settings for an encoder, and a copied stream passes through none,
    // so they are cleared along with the codec change.
    if (choice.Video.Copy) {
        options.VideoCodec = "copy";
        options.VideoPreset.clear();
        options.FrameSize.clear();
        options.FrameRate.clear();
    } else if (!choice.Video.Reason.empty()) {
        Log(input.FileName + ": video encoded, not copied: " + choice.Video.Reason);
    }
    if (choice.Audio.Copy) {
        options.AudioCodec = "copy";
        options.AudioPreset.clear();
    } else if (!choice.Audio.Reason.empty()) {
        Log(input.FileName + ": audio encoded, not copied: " + choice.Audio.Reason);
    }
    return choice;
}

} // namespace lumavid

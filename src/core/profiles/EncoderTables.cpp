/*
 * Turns the fields of a parsed profile into output record values and settles the ending of the
 * output name. The steps build on one record: ApplyProfileValues copies plain values,
 * ApplyProfileEncoders maps encoder names and may override those values, and ApplyOutputEnding
 * overrides both for particular endings. Run in another order, a DV profile would get its own
 * frame size back, and the ".mkv" rule could not see an AV1 codec. InitialOutputEnding supplies
 * the ending that ApplyOutputEnding takes, and DiscEnding then rewrites what that returns.
 */
#include "core/profiles/EncoderTables.h"

#include "base/TextParse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumavid {

namespace {

constexpr std::size_t kMaxFileFormatLength = 18;

const char* const kPspEnding = "_psp.mp4";
const char* const kIpodEnding = "_ipod.mp4";
const char* const kRealVideo10Ending = "_rv10.rm";

// The AV1 encoder and its speed: preset 10 converts 1280x720 at about twice real time on two
// cores (slower presets come close to real time once the machine is busy). It is named because
// the library's default preset differs between its versions.
const char* const kAv1Encoder = "libsvtav1";
const char* const kAv1Options = "preset=10\r\n";

// kbit/s to bit/s, limited to the record's integer range.
int KiloToBits(double kilo) {
    // 1500 kbit/s gives 1500000. The clamp comes before the cast because converting a double
    // outside int's range is undefined: 3000000 kbit/s would be 3000000000 and is held at
    // 2147483647, and a negative rate becomes 0.
    const double bits = std::nearbyint(kilo * 1000.0); // ties to even
    return int(std::clamp(bits, 0.0, double(std::numeric_limits<int>::max())));
}

std::size_t CharacterCount(const std::string& utf8) {
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte
    // letter such as "é" counts once and the length limit is in characters.
    return std::count_if(utf8.begin(), utf8.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// Expects encoder in lower case, since the comparisons are exact; a name without a row here is
// passed on as the codec name.
void ApplyVideoEncoder(const std::string& encoder, TOutputOptions& r) {
    if (encoder == "divx") {
        r.VideoCodec = "mpeg4";
        r.VideoTag = "DIVX";
    } else if (encoder == "xvid") {
        r.VideoCodec = "libxvid";
    } else if (encoder == "x264" || encoder == "h264") {
        r.VideoCodec = "libx264";
        r.VideoPreset = "libx264-default";
    } else if (encoder == "av1") {
        r.VideoCodec = kAv1Encoder;
        r.ExtOptions += kAv1Options;
    } else if (encoder == "msmpeg4v3") {
        r.VideoCodec = "msmpeg4";
    } else if (encoder == "realvideo") {
        r.VideoCodec = "rv10";
    } else if (encoder == "flv video") {
        r.VideoCodec.clear();
    } else if (encoder == "dvvideo") {
        r.VideoCodec = "dvvideo";
        r.AudioSampleRate = 48000;
        // The PAL DV target's own rate: PAL DV at 29.97 fps cannot be muxed.
        r.FrameRate = "25";
        // Replaces whatever options were there, where the AV1 row appends to them. The frame size
        // is cleared as well, so a size copied earlier from the profile does not survive next to
        // the DV target.
        r.ExtOptions = "target=pal-dv\r\n";
        r.FrameSize.clear();
        r.FrameAspectRatio = "5:4";
        r.AudioChannels = 2;
    } else {
        r.VideoCodec = encoder;
    }
}

std::string AudioEncoderName(const std::string& encoder) {
    if (encoder == "aac") return "libfaac";
    if (encoder == "mp3" || encoder == "mp3 audio") return "libmp3lame";
    if (encoder == "ogg") return "libvorbis";
    // The empty name clears the codec, because the caller assigns the result as it is.
    if (encoder == "rmaudio") return "";
    if (encoder == "amr_nb") return "libopencore_amrnb";
    return encoder; // "wmav2" and every other name as written
}

TOptionTargetType DiscTarget(const std::string& ending) {
    if (ending == ".vcd") return ttVCD;
    if (ending == ".svcd") return ttSVCD;
    if (ending == ".dvd" || ending == ".vob") return ttDVD;
    // ttIgnore doubles as "not a disc ending", which lets ApplyOutputEnding use the result as its
    // last condition.
    return ttIgnore;
}

} // namespace

std::string InitialOutputEnding(const TOutputProfileOptions& profile) {
    return "." + LowerCaseText(profile.Formats);
}

void ApplyProfileValues(const TOutputProfileOptions& profile, TOutputOptions& r) {
    // A longer text leaves FileFormat as it was; it is not cut. Likewise, a zero number or an
    // empty text below means "not set" and keeps the record's value.
    if (CharacterCount(profile.FileFormats) <= kMaxFileFormatLength)
        r.FileFormat = LowerCaseText(profile.FileFormats);
    if (profile.A_Channel > 0) r.AudioChannels = profile.A_Channel;
    if (profile.A_SampleRate > 0) r.AudioSampleRate = profile.A_SampleRate;
    if (!profile.V_Resolution.empty()) r.FrameSize = profile.V_Resolution;
    if (!profile.V_FrameRate.empty()) r.FrameRate = profile.V_FrameRate;
    if (profile.V_BitRate > 0) r.VideoBitrate = KiloToBits(profile.V_BitRate);
    if (profile.A_BitRate > 0) r.AudioBitrate = KiloToBits(profile.A_BitRate);
}

void ApplyProfileEncoders(const TOutputProfileOptions& profile, TOutputOptions& r) {
    const std::string video = LowerCaseText(profile.V_Encoder);
    if (!video.empty()) ApplyVideoEncoder(video, r);
    if (!profile.A_Encoder.empty())
        r.AudioCodec = AudioEncoderName(LowerCaseText(profile.A_Encoder));
    // Comes after the audio table so that PCM wins over any audio encoder the profile names.
    if (video == "dvvideo") r.AudioCodec = "pcm_s16le";
    // Assigned in both directions, so an earlier true is lost here. The audio-only endings in
    // ApplyOutputEnding therefore have to set it afterwards. One video field that is filled in,
    // such as a frame rate alone, is enough to keep the video.
    r.DisableVideo = profile.V_BitRate == 0 && profile.V_Encoder.empty() &&
                     profile.V_FrameRate.empty() && profile.V_Resolution.empty();
}

std::string ApplyOutputEnding(const std::string& ending, TOptionNormType norm, TProfileRules rules,
                              TOutputOptions& r) {
    if (ending == ".flv" || ending == ".swf") {
        // A rate outside these three is replaced, not rounded to the nearest: 48000 becomes 22050,
        // as does a rate that was never set to one of them.
        if (r.AudioSampleRate != 11025 && r.AudioSampleRate != 22050 && r.AudioSampleRate != 44100)
            r.AudioSampleRate = 22050;
    } else if (ending == ".ogg") {
        r.DisableVideo = true;
        r.AudioCodec = "vorbis";
    } else if (ending == ".ra" || ending == ".aiff" || ending == ".m4a") {
        r.DisableVideo = true;
    } else if (ending == ".psp") {
        r.FileFormat = "psp";
        r.VideoCodec = "mpeg4";
        r.AudioCodec = "libfaac";
        r.AudioSampleRate = 24000;
        r.FrameRate = "15000/1001";
        return kPspEnding;
    } else if (ending == ".ipod") {
        r.VideoCodec = "mpeg4";
        r.AudioCodec = "libfaac";
        r.FrameSize = "320x240";
        return kIpodEnding;
    } else if (ending == ".rm10") {
        r.VideoCodec = "rv10";
        return kRealVideo10Ending;
    } else if (ending == ".rm") {
        r.VideoCodec = "rv10";
        if (rules == prPerFile) r.AudioCodec.clear();
    } else if (ending == ".wmv") {
        r.VideoCodec = "wmv2";
        r.AudioCodec = "wmav2";
    } else if (ending == ".mkv") {
        // Matroska items are H.264 whatever older encoder they name; an AV1 item keeps its own.
        if (r.VideoCodec != kAv1Encoder) {
            r.VideoCodec = "libx264";
            r.VideoPreset = "libx264-default";
        }
    } else if (ending == ".wma") {
        r.DisableVideo = true;
        r.AudioCodec = "wmav2";
    } else if (ending == ".amr") {
        r.DisableVideo = true;
        r.AudioCodec = rules == prPerFile ? "libopencore_amrnb" : "libamr_nb";
    } else if (ending == ".3gp") {
        r.AudioChannels = 1;
        // Both values replace those of the profile, whatever it asked for.
        r.AudioSampleRate = 8000;
    } else if (const TOptionTargetType target = DiscTarget(ending); target != ttIgnore) {
        r.TargetType = target;
        r.NormType = norm;
        r.NormDefault = ntPAL;
        // ".svcd" gets its final ending here, so DiscEnding leaves it alone. ".vcd" and ".dvd" are
        // returned unchanged for DiscEnding to expand, and ".vob" shares the DVD target but keeps
        // its ending.
        if (target == ttSVCD) return ".mpg";
    }
    return ending;
}

std::string DiscEnding(const std::string& ending, TOptionNormType norm) {
    if (ending != ".vcd" && ending != ".dvd") return ending;
    const char* normEnding = norm == ntPAL    ? "_pal.mpg"
                             : norm == ntNTSC ? "_ntsc.mpg"
                                              : "_auto.mpg";
    // substr(1) drops the dot: ".vcd" with ntPAL gives "_" + "vcd" + "_pal.mpg", that is
    // "_vcd_pal.mpg".
    return "_" + ending.substr(1) + normEnding;
}

const std::vector<std::string>& CompoundEndings() {
    // Built once, on the first call: three fixed endings plus two discs times three norms, nine in
    // total. The disc names come from DiscEnding itself, so they follow a change made there, but a
    // new compound ending in ApplyOutputEnding has to be added to this list by hand.
    static const std::vector<std::string> endings = [] {
        std::vector<std::string> list = {kPspEnding, kIpodEnding, kRealVideo10Ending};
        for (const char* disc : {".vcd", ".dvd"})
            for (TOptionNormType norm : {ntAuto, ntPAL, ntNTSC})
                list.push_back(DiscEnding(disc, norm));
        return list;
    }();
    return endings;
}

} // namespace lumavid

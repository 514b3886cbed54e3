/*
 * Decides for the video and the audio stream separately whether it can be copied into the output
 * or has to be encoded again. A chain of checks compares the stream's facts with the profile
 * item's target and stops at the first obstacle, whose text becomes the reason shown. An empty
 * text means that nothing stands in the way, so a new check must return a non-empty reason to have
 * an effect.
 */
#include "core/jobs/StreamCopy.h"

#include <algorithm>

namespace lumavid {

namespace {

// A key frame this close after the trim start shows the picture the start asks for, when the
// frame duration is unknown.
constexpr std::int64_t kKeyFrameSlack = 1000; // µs

// Gives "a", "a and b" or "a, b and c".
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Rounds to the nearest thousand: 128500 gives "129 kbit/s".
std::string Kbits(std::int64_t bits) {
    return std::to_string((bits + 500) / 1000) + " kbit/s";
}

std::string RateText(const TFrameRate& rate) {
    return std::to_string(rate.Num) + "/" + std::to_string(rate.Den);
}

// Cross-multiplying compares the fractions exactly, so 30/1 equals 60/2 but 30000/1001 differs
// from 2997/100. The 64-bit products keep large terms from overflowing.
bool SameRate(const TFrameRate& a, const TFrameRate& b) {
    return std::int64_t(a.Num) * b.Den == std::int64_t(b.Num) * a.Den;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The first reason the codec, the container or the bit rate keep a stream from being copied.
std::string CodecMismatch(const std::string& codec, const std::string& targetCodec,
                          bool containerTakes) {
    // An empty target codec has to be caught first, or the next test would report a codec mismatch
    // with no name in it. The container is asked about last, when both codecs are known to be the
    // same.
    if (targetCodec.empty()) return "the item's encoder is not installed";
    if (codec != targetCodec) return "codec " + codec + " is not the item's " + targetCodec;
    if (!containerTakes) return "the output container cannot hold " + codec;
    return {};
}

std::string BitRateMismatch(std::int64_t streamRate, std::int64_t fileRate, std::int64_t max) {
    // Without a limit even an unknown rate passes; with one, an unknown rate is refused because
    // nothing shows that it keeps the limit.
    if (max <= 0) return {};
    // A stream's rate the file does not state is at most the rate of the whole file.
    const std::int64_t rate = streamRate > 0 ? streamRate : fileRate;
    if (rate <= 0) return "its bit rate is unknown";
    if (rate > max) return "bit rate " + Kbits(rate) + " is above the item's " + Kbits(max);
    return {};
}

// The copy starts at the trim start only when a key frame is there: the first packet a copy
// writes is a key frame at or after the start.
bool StartsOnKeyFrame(const TVideoStreamFacts& video, std::int64_t start) {
    if (start <= 0) return true;
    // Half a frame is the tolerance, and only after the start. With frames of 40000 µs and a start
    // of 1000000, a key frame at 1015000 is accepted, while 1025000 is too late and 995000 too
    // early.
    const std::int64_t slack = video.FrameDuration > 0 ? video.FrameDuration / 2 : kKeyFrameSlack;
    return std::any_of(video.KeyFrames.begin(), video.KeyFrames.end(),
                       [&](std::int64_t key) { return key >= start && key - start <= slack; });
}

// The caller must have checked that in.Video is set. Changes to the picture come first because a
// copy cannot carry them, whatever the other facts say.
std::string VideoMismatch(const TStreamCopyInput& in) {
    const TVideoStreamFacts& v = *in.Video;
    const TVideoTarget& t = in.VideoTarget;
    if (!in.Changes.Video.empty()) return Joined(in.Changes.Video) + " set";
    if (std::string why = CodecMismatch(v.Codec, t.Codec, t.ContainerTakes); !why.empty())
        return why;
    // A target width or height of 0 accepts any size on that side.
    if ((t.Width > 0 && t.Width != v.Width) || (t.Height > 0 && t.Height != v.Height))
        return "frame size " + std::to_string(v.Width) + "x" + std::to_string(v.Height) +
               " is not the item's " + std::to_string(t.Width) + "x" + std::to_string(t.Height);
    // When the item fixes a frame rate, a stream whose rate is unknown is refused.
    if (t.FrameRate.Known() && !(v.FrameRate.Known() && SameRate(v.FrameRate, t.FrameRate)))
        return "frame rate " + RateText(v.FrameRate) + " is not the item's " +
               RateText(t.FrameRate);
    // Empty lists of pixel formats or profiles set no restriction, and neither does a negative
    // MaxLevel further down.
    if (!t.PixelFormats.empty() && !Contains(t.PixelFormats, v.PixelFormat))
        return "the encoder does not write pixel format " + v.PixelFormat;
    if (!t.Profiles.empty() && !Contains(t.Profiles, v.Profile))
        return "profile " + (v.Profile.empty() ? "unknown" : v.Profile) +
               " is not one the item allows";
    if (t.MaxLevel >= 0 && (v.Level < 0 || v.Level > t.MaxLevel))
        return "level " + std::to_string(v.Level) + " is above the item's " +
               std::to_string(t.MaxLevel);
    if (std::string why = BitRateMismatch(v.BitRate, in.FileBitRate, t.MaxBitRate); !why.empty())
        return why;
    if (in.Changes.TrimStart && !StartsOnKeyFrame(v, *in.Changes.TrimStart))
        return "the trim does not start on a key frame";
    return {};
}

std::string AudioMismatch(const TStreamCopyInput& in) {
    const TAudioStreamFacts& a = *in.Audio;
    const TAudioTarget& t = in.AudioTarget;
    if (!in.Changes.Audio.empty()) return Joined(in.Changes.Audio) + " set";
    if (std::string why = CodecMismatch(a.Codec, t.Codec, t.ContainerTakes); !why.empty())
        return why;
    if (t.SampleRate > 0 && t.SampleRate != a.SampleRate)
        return "sample rate " + std::to_string(a.SampleRate) + " Hz is not the item's " +
               std::to_string(t.SampleRate) + " Hz";
    if (t.Channels > 0 && t.Channels != a.Channels)
        return "channel count " + std::to_string(a.Channels) + " is not the item's " +
               std::to_string(t.Channels);
    if (std::string why = BitRateMismatch(a.BitRate, in.FileBitRate, t.MaxBitRate); !why.empty())
        return why;
    // Audio has no list of key frames to search: a trimmed copy is allowed only when each packet
    // can start decoding by itself.
    const bool trimmed = in.Changes.TrimStart && *in.Changes.TrimStart > 0;
    if (trimmed && !a.EveryPacketKey) return "the trim does not start on a key frame";
    return {};
}

TStreamChoice Choice(const std::string& mismatch) {
    return {mismatch.empty(), mismatch};
}

} // namespace

// These tests also protect the two mismatch functions, which dereference the optional facts
// unchecked. A stream that is absent or not wanted keeps the default choice. One stream may be
// copied while the other is encoded.
TStreamCopyChoice ChooseStreamCopy(const TStreamCopyInput& input) {
    TStreamCopyChoice choice;
    if (input.Video && input.VideoTarget.Wanted)
        choice.Video = Choice(VideoMismatch(input));
    if (input.Audio && input.AudioTarget.Wanted)
        choice.Audio = Choice(AudioMismatch(input));
    return choice;
}

std::string CopiedStreamsText(const TStreamCopyChoice& choice) {
    if (choice.Video.Copy && choice.Audio.Copy) return "video and audio copied";
    if (choice.Video.Copy) return "video copied";
    if (choice.Audio.Copy) return "audio copied";
    return {};
}

} // namespace lumavid

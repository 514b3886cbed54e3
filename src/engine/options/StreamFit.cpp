/*
 * Gathers what the first video and audio streams of a probed file are, and works out what an
 * output record would encode them to, in matching terms so that the two can be compared. The facts
 * come from the codec parameters and the index of the file the probe holds open. The targets come
 * from the record's option strings, resolved against the encoder and container tables of the
 * libraries. A missing stream gives nullopt, while a single value that cannot be learnt keeps the
 * default that means unknown or unrestricted.
 */
#include "engine/options/StreamFit.h"

#include "base/TextParse.h"
#include "engine/options/CodecNames.h"
#include "engine/probe/AVProbe.h"
#include "engine/runtime/EntryPoints.h"

#include <algorithm>
#include <cmath>

namespace lumavid {

namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

std::string PixelFormatName(int format) {
    // Codec parameters hold the format as a plain int that is negative when unknown. The library
    // returns null for numbers it does not know, and a std::string must not be built from null.
    const char* name = format >= 0 ? FF.av_get_pix_fmt_name(AVPixelFormat(format)) : nullptr;
    return name != nullptr ? name : "";
}

// The key frames of the stream's index, µs from the file's start.
std::vector<std::int64_t> IndexedKeyFrames(const AVFormatContext* ctx, AVStream* st) {
    // The context's start time is already in microseconds, so it is subtracted after the entry is
    // rescaled. With a time base of 1/90000 and a start of 1400000, an entry at 216000 becomes
    // 2400000 and then 1000000.
    const std::int64_t fileStart = ctx->start_time != AV_NOPTS_VALUE ? ctx->start_time : 0;
    std::vector<std::int64_t> keys;
    const int count = FF.avformat_index_get_entries_count(st);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* entry = FF.avformat_index_get_entry(st, i);
        if (entry != nullptr && (entry->flags & AVINDEX_KEYFRAME))
            keys.push_back(FF.av_rescale_q(entry->timestamp, st->time_base, kMicroseconds) -
                           fileStart);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Takes any stream index, and gives null for a negative one or when no file is open. The stream
// belongs to the probe's format context and must not be used after that is closed.
AVStream* FirstStream(TCustomAVProbe& probe, int index) {
    const AVFormatContext* ctx = probe.FileHandle();
    if (ctx == nullptr || index < 0 || unsigned(index) >= ctx->nb_streams) return nullptr;
    return ctx->streams[index];
}

const AVOutputFormat* OutputFormatOf(const TOutputOptions& options) {
    // A format named outright wins over the file name. When that name is unknown the result is
    // null, with no second try by extension.
    if (!options.FileFormat.empty())
        return FF.av_guess_format(options.FileFormat.c_str(), nullptr, nullptr);
    return FF.av_guess_format(nullptr, options.FileName.c_str(), nullptr);
}

// The encoder an output record names for a stream kind (the container's default when it names
// none), the codec it writes and whether the output container holds that codec.
struct TTargetCodec {
    const AVCodec* Encoder = nullptr;
    std::string Name;
    bool ContainerTakes = false;
};

// Each early return leaves the later fields empty, so a null Encoder goes with an empty Name and
// ContainerTakes false.
TTargetCodec TargetCodec(const TOutputOptions& options, const std::string& encoder,
                         AVMediaType type) {
    TTargetCodec target;
    const AVOutputFormat* format = OutputFormatOf(options);
    if (format == nullptr) return target;
    if (encoder.empty())
        target.Encoder = FF.avcodec_find_encoder(
            FF.av_guess_codec(format, nullptr, options.FileName.c_str(), nullptr, type));
    else
        target.Encoder = ResolveCodecName(encoder, true).codec;
    if (target.Encoder == nullptr) return target;
    target.Name = FF.avcodec_get_name(target.Encoder->id);
    // The query answers 1 for yes, 0 for no and a negative error when the container cannot tell;
    // only a definite yes counts.
    target.ContainerTakes =
        FF.avformat_query_codec(format, target.Encoder->id, FF_COMPLIANCE_NORMAL) == 1;
    return target;
}

// The last value of an ExtOptions line, trimmed; empty when there is none.
std::string ExtOptionValue(const std::string& ext, const std::string& name) {
    std::string value;
    // The loop runs to the end on purpose: of two profile options, main and then high, high is
    // kept.
    for (const TExtOption& option : SplitExtOptions(ext))
        if (option.Name == name) value = option.Value;
    return TrimText(value);
}

// The H.264 profiles a player of a named profile decodes.
std::vector<std::string> ProfilesPlayedBy(const std::string& profile) {
    // The lists hold the libraries' spelling, so they compare directly with a stream's Profile.
    // Main leaves out plain Baseline, which may use coding tools a Main decoder lacks, but
    // Constrained Baseline is a subset of both.
    const std::string name = LowerCaseText(profile);
    if (name == "baseline") return {"Baseline", "Constrained Baseline"};
    if (name == "main") return {"Constrained Baseline", "Main"};
    if (name == "high") return {"Constrained Baseline", "Main", "High"};
    return {};
}

// A level written "3.1", "3" or as streams state it, "31"; -1 when it does not read.
int LevelOf(const std::string& text) {
    const std::optional<double> value = ParseDecimal(text);
    if (!value || *value <= 0) return -1;
    // Values under 10 are taken as the written form: 3.1 gives 31 and 3 gives 30, while 31 stays
    // as it is. Rounding keeps a product just under a whole number from being cut down.
    return int(std::lround(*value < 10 ? *value * 10 : *value));
}

} // namespace

std::optional<TVideoStreamFacts> FirstVideoStreamFacts(TCustomAVProbe& probe) {
    AVStream* st = FirstStream(probe, probe.FirstVideoStreamIndex());
    if (st == nullptr) return std::nullopt;
    const AVCodecParameters* par = st->codecpar;
    TVideoStreamFacts facts;
    facts.Codec = FF.avcodec_get_name(par->codec_id);
    facts.Width = par->width;
    facts.Height = par->height;
    facts.FrameRate = {st->r_frame_rate.num, st->r_frame_rate.den};
    // Known guards the division against a zero numerator. At 30000/1001 the duration is 1000000 *
    // 1001 / 30000, rounded to 33367.
    if (facts.FrameRate.Known())
        facts.FrameDuration = FF.av_rescale(AV_TIME_BASE, facts.FrameRate.Den, facts.FrameRate.Num);
    facts.PixelFormat = PixelFormatName(par->format);
    if (const char* profile = FF.avcodec_profile_name(par->codec_id, par->profile))
        facts.Profile = profile;
    // The libraries mark an unknown level with a negative number of their own, brought here to the
    // -1 of the record.
    facts.Level = par->level >= 0 ? par->level : -1;
    facts.BitRate = std::max<std::int64_t>(par->bit_rate, 0);
    facts.KeyFrames = IndexedKeyFrames(probe.FileHandle(), st);
    return facts;
}

std::optional<TAudioStreamFacts> FirstAudioStreamFacts(TCustomAVProbe& probe) {
    const AVStream* st = FirstStream(probe, probe.FirstAudioStreamIndex());
    if (st == nullptr) return std::nullopt;
    const AVCodecParameters* par = st->codecpar;
    TAudioStreamFacts facts;
    facts.Codec = FF.avcodec_get_name(par->codec_id);
    facts.SampleRate = par->sample_rate;
    facts.Channels = par->ch_layout.nb_channels;
    facts.BitRate = std::max<std::int64_t>(par->bit_rate, 0);
    const AVCodecDescriptor* desc = FF.avcodec_descriptor_get(par->codec_id);
    // Without a descriptor the flag stays false, the cautious answer.
    facts.EveryPacketKey = desc != nullptr && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
    return facts;
}

TVideoTarget VideoTargetOf(const TOutputOptions& options) {
    TVideoTarget target;
    target.Wanted = !options.DisableVideo;
    if (!target.Wanted) return target;
    const TTargetCodec codec = TargetCodec(options, options.VideoCodec, AVMEDIA_TYPE_VIDEO);
    target.Codec = codec.Name;
    target.ContainerTakes = codec.ContainerTakes;
    // An encoder may state no format list; PixelFormats then stays empty, which allows any.
    if (codec.Encoder != nullptr && codec.Encoder->pix_fmts != nullptr)
        for (const AVPixelFormat* f = codec.Encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
            target.PixelFormats.emplace_back(PixelFormatName(*f));
    if (!options.FrameSize.empty()) {
        std::string size = options.FrameSize;
        // The library's parser expects 640x480, so a size written 640*480 is rewritten first.
        std::replace(size.begin(), size.end(), '*', 'x');
        // A size that does not parse counts as none given, and the input's size is kept.
        if (FF.av_parse_video_size(&target.Width, &target.Height, size.c_str()) < 0)
            target.Width = target.Height = 0;
    }
    AVRational rate{0, 1};
    if (!options.FrameRate.empty() && FF.av_parse_video_rate(&rate, options.FrameRate.c_str()) >= 0)
        target.FrameRate = {rate.num, rate.den};
    // The baseline preset settles the profile by itself; a profile in ExtOptions is then not
    // looked at.
    const std::string profile = options.VideoPreset == "libx264-baseline"
                                    ? "baseline"
                                    : ExtOptionValue(options.ExtOptions, "profile");
    target.Profiles = ProfilesPlayedBy(profile);
    target.MaxLevel = LevelOf(ExtOptionValue(options.ExtOptions, "level"));
    target.MaxBitRate = std::max(options.VideoBitrate, 0);
    return target;
}

TAudioTarget AudioTargetOf(const TOutputOptions& options) {
    TAudioTarget target;
    target.Wanted = !options.DisableAudio;
    if (!target.Wanted) return target;
    const TTargetCodec codec = TargetCodec(options, options.AudioCodec, AVMEDIA_TYPE_AUDIO);
    target.Codec = codec.Name;
    target.ContainerTakes = codec.ContainerTakes;
    // Zero and negative settings both become 0, which stands for the input's value here and for no
    // limit in the bit rate.
    target.SampleRate = std::max(options.AudioSampleRate, 0);
    target.Channels = std::max(options.AudioChannels, 0);
    target.MaxBitRate = std::max(options.AudioBitrate, 0);
    return target;
}

} // namespace lumavid

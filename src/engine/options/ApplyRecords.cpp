// Turning the option records of a task into option state, in the fixed order: later steps
// override earlier ones, so a record field wins over the same option in ExtOptions.

#include "engine/converter/FFmpeg.h"

#include <ctime>

namespace lumavid {

namespace {

std::string Num(int64_t value) {
    return std::to_string(value);
}

} // namespace

// Applies just one group of the text, which lets ApplyOutputRecord place the groups of the same
// ExtOptions between its record fields.
void TCustomFFmpeg::ApplyExtOptions(const std::string& text, TExtOptionGroup group) {
    for (const TExtOption& option : ExtOptionsOfGroup(text, group))
        ParseOption(option.Name, option.Value);
}

// The record fields are set after the ExtOptions groups, so FileFormat, TimeStart and ProgramID
// have the last word. With insert set, the codec group of the text is not applied.
void TCustomFFmpeg::ApplyInputRecord(const TInputOptions& options, bool insert) {
    ApplyExtOptions(options.ExtOptions, ogOther);
    if (!insert) ApplyExtOptions(options.ExtOptions, ogCodec); // decoders of this input
    if (!options.FileFormat.empty()) ParseOption("f", options.FileFormat);
    // The unset mark is kNoTimestamp rather than 0, so a start time of 0 is a real request and is
    // stored.
    if (options.TimeStart != kNoTimestamp) Fstart_time = options.TimeStart;
    if (options.ProgramID >= 0) Fopt_programid = options.ProgramID;
}

void TCustomFFmpeg::ApplyOutputRecord(const TOutputOptions& o) {
    // The target preset goes first because it is only a base: codecs, presets and fields applied
    // below can then replace what it set.
    if (o.TargetType != ttIgnore)
        ApplyTarget(TargetPresetName(o.TargetType), NormText(o.NormType),
                    NormDefaultText(o.NormDefault));
    ApplyExtOptions(o.ExtOptions, ogCodec);
    ParseOption("acodec", o.AudioCodec); // an empty codec name changes nothing
    ParseOption("vcodec", o.VideoCodec);
    ParseOption("scodec", o.SubtitleCodec);
    // Presets come after the codecs: a preset name may be completed with the codec name.
    ApplyExtOptions(o.ExtOptions, ogPreset);
    LoadPreset("apre", o.AudioPreset); // an empty preset changes nothing
    LoadPreset("vpre", o.VideoPreset);
    LoadPreset("spre", o.SubtitlePreset);
    // The remaining options must precede ApplyOutputFields; the other way round, the text would
    // override the record.
    ApplyExtOptions(o.ExtOptions, ogOther);
    ApplyOutputFields(o);
    // Crops above refer to the input picture; the size refers to the output picture.
    ApplyExtOptions(o.ExtOptions, ogFrameSize);
    // Comes after the frame size group, so a size in the record replaces one given in the text.
    // The filters below follow the same pattern.
    ParseOption("s", o.FrameSize);
    ApplyExtOptions(o.ExtOptions, ogFilters);
    ParseOption("vfilters", o.VideoFilters);
}

// ApplyOutputRecord leaves the ogNewStream group out, so those options take effect only through
// this separate call.
void TCustomFFmpeg::ApplyNewStreamOptions(const TOutputOptions& options) {
    ApplyExtOptions(options.ExtOptions, ogNewStream);
}

// The record fields proper, in their fixed order. Library options are set without the low bit-rate
// warning of the bit-rate options.
void TCustomFFmpeg::ApplyOutputFields(const TOutputOptions& o) {
    ParseOption("f", o.FileFormat);
    // For this and the other fields tested with "> 0", zero or a negative number means unset and
    // keeps what the preset or ExtOptions chose.
    if (o.PacketSize > 0) SetCodecOption("packetsize", Num(o.PacketSize));
    if (o.MuxRate > 0) SetCodecOption("muxrate", Num(o.MuxRate));
    if (o.MuxDelay > 0) Fmux_max_delay = o.MuxDelay;
    if (o.MuxPreload > 0) Fmux_preload = o.MuxPreload;
    if (o.DisableAudio) Faudio_disable = true;
    // Here 0 is a usable volume, so only a negative number counts as unset.
    if (o.AudioVolume >= 0) Faudio_volume = o.AudioVolume;
    if (o.NormaliseLoudness) Floudness_target = o.LoudnessTarget;
    // Metric and setting are looked at only together with a positive target; without one all three
    // members keep their earlier values. A setting of 0 is accepted.
    if (o.QualityTarget > 0) {
        Fquality_target = o.QualityTarget;
        Fquality_metric = o.QualityMetric;
        if (o.QualitySetting >= 0) Fquality_setting = o.QualitySetting;
    }
    if (o.AudioChannels > 0) Faudio_channels = o.AudioChannels;
    if (o.AudioSampleRate > 0) Faudio_sample_rate = o.AudioSampleRate;
    if (o.AudioBitrate > 0) SetCodecOption("ab", Num(o.AudioBitrate));
    if (o.AudioBitRateTolerance > 0) SetCodecOption("abt", Num(o.AudioBitRateTolerance));
    // Assigned without a check, unlike the guarded fields around it: the record's value replaces
    // whatever earlier steps left. The same holds for the sync methods, the other languages and
    // FMaxRecordingTime.
    Faudio_language = o.AudioLanguage;
    Faudio_sync_method = o.AudioSyncMethod;
    if (!o.AudioTag.empty()) ParseOption("atag", o.AudioTag);
    if (o.DisableVideo) Fvideo_disable = true;
    ParseOption("r", o.FrameRate);
    ParseOption("aspect", o.FrameAspectRatio);
    const std::pair<const char*, int> bands[] = {
        {"croptop", o.CropTop},     {"cropbottom", o.CropBottom}, {"cropleft", o.CropLeft},
        {"cropright", o.CropRight}, {"padtop", o.PadTop},         {"padbottom", o.PadBottom},
        {"padleft", o.PadLeft},     {"padright", o.PadRight}};
    // Zero is passed on, so a record can cancel an earlier crop or pad: CropTop 0 sets "croptop"
    // to "0", while -1 leaves it alone.
    for (const auto& [name, value] : bands)
        if (value >= 0) ParseOption(name, Num(value));
    // Keeps the low 24 bits and passes them as decimal text: 0xFF102030 becomes 0x102030, written
    // "1056816". There is no unset value, so this runs for every output record.
    ParseOption("padcolor", Num(o.PadColor & 0xFFFFFF));
    const std::pair<const char*, int> videoRates[] = {
        {"g", o.GroupPictureSize},   {"vb", o.VideoBitrate},          {"maxrate", o.VideoMaxRate},
        {"minrate", o.VideoMinRate}, {"bt", o.VideoBitRateTolerance}, {"bufsize", o.VideoBufSize}};
    for (const auto& [name, value] : videoRates)
        if (value > 0) SetCodecOption(name, Num(value));
    Fvideo_sync_method = o.VideoSyncMethod;
    if (!o.VideoTag.empty()) ParseOption("vtag", o.VideoTag);
    Fvideo_language = o.VideoLanguage;
    if (o.DisableSubtitle) Fsubtitle_disable = true;
    Fsubtitle_language = o.SubtitleLanguage;
    if (o.CopyTimestamp) Fcopy_ts = true;
    if (o.TimeStart != kNoTimestamp) Fstart_time = o.TimeStart;
    // The length is stored twice, as the recording limit and as the total output duration, and the
    // two have to be changed together.
    if (o.TimeLength != kNoTimestamp) {
        Frecording_time = o.TimeLength;
        FTotalOutputDuration = o.TimeLength;
    }
    FMaxRecordingTime = o.UseMaxRecordingTime;
    ApplyStreamInfo(o.Info);
}

// TimeStamp has three cases: 0 takes the current time, a positive value is converted to Unix
// seconds, and a negative one leaves Frec_timestamp untouched.
void TCustomFFmpeg::ApplyStreamInfo(const TStreamInfo& info) {
    if (info.TimeStamp == 0)
        Frec_timestamp = static_cast<int64_t>(std::time(nullptr));
    else if (info.TimeStamp > 0)
        Frec_timestamp = DateTimeToUnixSeconds(info.TimeStamp);
    // Metadata is appended, not replaced, so an earlier entry with the same key stays in the list
    // ahead of this one. Zero or negative numbers and empty texts add nothing.
    if (info.Year > 0) Fmetadata.emplace_back("year", Num(info.Year));
    if (info.Track > 0) Fmetadata.emplace_back("track", Num(info.Track));
    const std::pair<const char*, const std::string*> texts[] = {
        {"title", &info.Title},     {"author", &info.Author}, {"copyright", &info.Copyright},
        {"comment", &info.Comment}, {"album", &info.Album},   {"genre", &info.Genre}};
    for (const auto& [key, value] : texts)
        if (!value->empty()) Fmetadata.emplace_back(key, *value);
}

} // namespace lumavid

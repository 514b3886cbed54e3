// ParseOption: the option table of the converter and the handlers of its rows.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/options/OptionValues.h"
#include "base/TextParse.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>

namespace lumavid {

namespace {

using THandler = std::function<void(TCustomFFmpeg& converter, TOptionState& state,
                                    const std::string& name, const std::string& value)>;

// Pairs an exact option name with the code that applies it. A handler gets the converter twice, as
// the converter for its methods and as the option state for its fields; ParseOption passes the
// same object for both. The option name is handed over as well, so that one method such as SetCrop
// can serve several rows and tell them apart.
struct TOptionRow {
    const char* name;
    THandler handler;
};

// Rows that only set one field of the state from the value.
template <typename T> THandler IntegerField(T TOptionState::*field) {
    // Only the member pointer is captured, not an address in some converter, so the handler kept
    // in the static table works on whichever state it is called with. The other field makers below
    // follow the same pattern.
    return [field](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
        s.*field = OptionInteger(v);
    };
}
// The value text decides what is stored, in contrast to SetField, which does not read it.
THandler FlagField(bool TOptionState::*field) {
    return [field](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
        s.*field = OptionFlag(v);
    };
}
// The mere presence of the option sets the field. The value is not looked at, so "copyts" with the
// value "0" still stores true.
THandler SetField(bool TOptionState::*field) {
    return [field](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string&) {
        s.*field = true;
    };
}
THandler NumberField(float TOptionState::*field) {
    return [field](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
        s.*field = static_cast<float>(OptionNumber(v));
    };
}
// Stores the text unchecked. An empty value therefore replaces an earlier text, unlike the
// "vfilters" row, which keeps it.
template <typename T> THandler TextField(T TOptionState::*field) {
    return [field](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
        s.*field = v;
    };
}
// The limits share one array indexed by kind, so the rows for data, video and audio frames each
// write their own slot and leave the others alone.
THandler FrameLimit(TFrameLimitKind kind) {
    return [kind](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
        s.Fmax_frames[kind] = OptionInteger(v);
    };
}
THandler DurationField(int64_t TOptionState::*field) {
    return [field](TCustomFFmpeg&, TOptionState& s, const std::string& n, const std::string& v) {
        s.*field = OptionDuration(n, v);
    };
}
THandler PadField(int TOptionState::*field) {
    return [field](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
        const int pad = OptionInteger(v);
        // A negative width is passed over without an error and keeps the earlier setting, while 0
        // is stored and so takes back an earlier pad.
        if (pad >= 0) s.*field = pad;
    };
}
THandler TagField(uint32_t TOptionState::*field, const char* kind) {
    return
        [field, kind](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
            // The length is counted in bytes: "avc1" passes, "mp3" is refused. An empty value is
            // refused too, so this option cannot be used to clear a tag.
            if (v.size() != 4)
                throw FFmpegException(std::string(kind) + " tag parameter must be 4 chars");
            s.*field = MakeCodecTag(v);
        };
}
// The field is an optional, so a state that never saw the option stays distinguishable from one
// that holds a matrix.
THandler MatrixField(std::optional<TQuantMatrix> TOptionState::*field) {
    return [field](TCustomFFmpeg&, TOptionState& s, const std::string&, const std::string& v) {
        (s.*field).emplace(); // allocated on first use, cleared on reuse
        ParseMatrix(v, *(s.*field));
    };
}

// Names that are accepted but have no effect here. ParseOption tests them before its table and
// only logs them, so they reach neither a handler nor SetCodecOption. The comparison is
// case-sensitive: "L" is in the list, "l" is not.
const char* const IgnoredOptions[] = {"L",      "h",    "version",   "formats",
                                      "codecs", "bsfs", "protocols", "filters",
                                      "i",      "y",    "benchmark"};

// Folder of the running program with a trailing delimiter.
std::string ProgramFolder() {
    // The error code overload keeps read_symlink from throwing. When the link cannot be read, the
    // folder falls back to "./", the current directory; otherwise "/opt/app/tool" gives
    // "/opt/app/".
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("./") : exe.parent_path().string() + "/";
}

// Reads "file:stream" with an optional ":syncfile:syncstream" behind it, moving one position
// through the text. "0:1" maps stream 1 of file 0 and synchronises it with itself; "0:1:0:0" maps
// the same stream but synchronises it with stream 0 of file 0. The character after a number is
// stepped over without being compared with a colon.
void ParseStreamMap(TOptionState& s, const std::string& v) {
    // Tested before anything is parsed or stored, so a refused map leaves the list as it was.
    if (static_cast<int>(s.Fstream_maps.size()) >= MAX_STREAM_MAPS)
        throw FFmpegException("Too many stream maps: at most " + std::to_string(MAX_STREAM_MAPS));
    TStreamMap map;
    size_t pos = 0;
    map.file_index = static_cast<int>(CInteger(v, pos));
    if (pos < v.size()) ++pos;
    map.stream_index = static_cast<int>(CInteger(v, pos));
    // Text left after the second number means that a sync pair follows. The position has to be
    // tested here, before the separator is skipped, because that is the only sign of the longer
    // form.
    if (pos < v.size()) {
        ++pos;
        map.sync_file_index = static_cast<int>(CInteger(v, pos));
        if (pos < v.size()) ++pos;
        map.sync_stream_index = static_cast<int>(CInteger(v, pos));
    } else {
        map.sync_file_index = map.file_index;
        map.sync_stream_index = map.stream_index;
    }
    s.Fstream_maps.push_back(map);
}

void ParseMetaDataMap(TOptionState& s, const std::string& v) {
    if (static_cast<int>(s.Fmeta_data_maps.size()) >= MAX_META_DATA_MAPS)
        throw FFmpegException("Too many metadata maps: at most " +
                              std::to_string(MAX_META_DATA_MAPS));
    TMetaDataMap map;
    size_t pos = 0;
    // The output file comes first here, the reverse of what a reader of stream maps may expect:
    // "1:0" stores out_file 1 and in_file 0.
    map.out_file = static_cast<int>(CInteger(v, pos));
    if (pos < v.size()) ++pos;
    map.in_file = static_cast<int>(CInteger(v, pos));
    s.Fmeta_data_maps.push_back(map);
}

// The time-stamp scale of one stream of the next input. A negative index is refused as well: it
// would address no stream.
void ParseTimeStampScale(TOptionState& s, int nextInput, const std::string& v) {
    // The text is "stream:scale", so "1:0.5" stores 0.5 for stream 1. The index stays a long until
    // it has passed the range test, so a huge number is not narrowed into a valid one first.
    size_t pos = 0;
    const long stream = CInteger(v, pos);
    if (pos < v.size()) ++pos;
    const double scale = CNumber(v, pos);
    if (stream >= MAX_STREAMS || stream < 0)
        throw FFmpegException("stream index over MAX_STREAMS(" + std::to_string(MAX_STREAMS) + ")");
    // The "itsscale" row passes the number of inputs opened so far, which is the zero-based index
    // of the one to come. The option must therefore precede its input, and once MAX_FILES inputs
    // are open there is no slot left to write to.
    if (nextInput >= MAX_FILES)
        throw FFmpegException("max input files " + std::to_string(MAX_FILES) + " reached");
    s.Finput_files_ts_scale[nextInput][stream] = scale;
}

void ParseMetadataTag(TOptionState& s, const std::string& v) {
    // Cutting at the first "=" lets the value contain more of them: "title=a=b" gives "title" and
    // "a=b". Pairs are appended, so a repeated key adds a second entry instead of replacing the
    // first.
    const size_t eq = v.find('=');
    if (eq == std::string::npos) throw FFmpegException("Missing =");
    s.Fmetadata.emplace_back(v.substr(0, eq), v.substr(eq + 1));
}

// "W:H" or a number; a result that is not a positive ratio is refused.
void ParseAspect(TOptionState& s, const std::string& v) {
    if (v.empty()) return;
    double ratio = 0;
    const size_t colon = v.find(':');
    // Turns a failed parse into 0, so that unreadable text ends at the one ratio check below and
    // gets the same message as a zero or negative ratio. The reader is a generic parameter because
    // the two forms use different parse functions.
    auto readOr0 = [](const std::string& text, auto read) {
        try {
            return static_cast<double>(read(text));
        } catch (const FFmpegException&) {
            return 0.0;
        }
    };
    if (colon != std::string::npos) {
        const double x = readOr0(v.substr(0, colon), OptionInteger);
        const double y = readOr0(v.substr(colon + 1), OptionInteger);
        // The test of y avoids a division by zero: "16:9" gives about 1.778, while "16:0" gives 0
        // and is refused below.
        ratio = y > 0 ? x / y : 0;
    } else {
        ratio = readOr0(v, OptionNumber);
    }
    // Written as a negated comparison so that a NaN, for which every ordering test is false, is
    // refused along with zero and negative ratios.
    if (!(ratio > 0)) throw FFmpegException("Incorrect aspect ratio specification.");
    s.Fframe_aspect_ratio = static_cast<float>(ratio);
}

void ParseFrameRate(TOptionState& s, const std::string& v) {
    if (v.empty()) return;
    // Parsed into a local first, so a text the library rejects leaves the earlier rate in place.
    // The library takes fractions such as "30000/1001" as well as names such as "ntsc".
    AVRational rate{0, 0};
    if (FF.av_parse_video_rate(&rate, v.c_str()) < 0) throw FFmpegException("Incorrect frame rate");
    s.Fframe_rate = rate;
}

void ParseFrameSize(TOptionState& s, const std::string& v) {
    if (v.empty()) return;
    int width = 0, height = 0;
    // Accepts "640x480" as well as names such as "vga". Both fields are written only after the
    // whole text was understood, so width and height never come from different options here.
    // SetCrop reduces these same fields, and a size given after a crop overwrites the reduced
    // extents.
    if (FF.av_parse_video_size(&width, &height, v.c_str()) < 0)
        throw FFmpegException("Incorrect frame size");
    s.Fframe_width = width;
    s.Fframe_height = height;
}

void ParseQScale(TOptionState& s, const std::string& v) {
    const double q = OptionNumber(v);
    // The lower bound is excluded and the upper one included: 0 is refused, 255 accepted. The test
    // runs on the double, before it is narrowed to float.
    if (q <= 0 || q > 255) throw FFmpegException("qscale must be > 0.0 and <= 255");
    s.Fvideo_qscale = static_cast<float>(q);
}

void ParsePass(TOptionState& s, const std::string& v) {
    const int pass = OptionInteger(v);
    if (pass != 1 && pass != 2) throw FFmpegException("pass number can be only 1 or 2");
    s.Fdo_pass = pass;
}

// Names the statistics file after the local time of the call, in the program's folder: at 09:05:07
// it becomes "vstats_090507.log". The zero-padded fields keep the stamp six digits long. The
// "vstats_file" row writes the same field, so the later of the two options wins.
void SetVstatsFile(TOptionState& s) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form fills the local structure, so no static buffer is shared with other
    // threads.
    localtime_r(&now, &local);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    s.Fvstats_filename = ProgramFolder() + "vstats_" + stamp + ".log";
}

void ListPixelFormats(const void* sender) {
    GlobalLogger().Log(sender, llInfo, "Pixel formats:\nname       nb_channels depth is_alpha");
    // Walks the format numbers from 0 upwards until the library has no descriptor for one, which
    // marks the end of its list. No count of formats has to be known here.
    for (int fmt = 0; const AVPixFmtDescriptor* desc = FF.av_pix_fmt_desc_get(AVPixelFormat(fmt));
         ++fmt) {
        int depth = 0;
        // Adds up the component depths without regard to chroma subsampling: yuv420p, with three
        // components of 8 bits, is listed with depth 24 although it stores 12 bits per pixel on
        // average.
        for (int c = 0; c < desc->nb_components; ++c)
            depth += desc->comp[c].depth;
        GlobalLogger().Log(sender, llInfo, "%-10s %5d %9d %6s", desc->name, desc->nb_components,
                           depth, (desc->flags & AV_PIX_FMT_FLAG_ALPHA) ? "y" : "n");
    }
}

void ParsePixelFormat(const void* sender, TOptionState& s, const std::string& v) {
    // "list" is a query, not a format: it logs the table and returns with the state untouched.
    // Other text must name a known format, so an empty value is an error here, unlike in
    // ParseFrameSize.
    if (v == "list") {
        ListPixelFormats(sender);
        return;
    }
    s.Fframe_pix_fmt = FF.av_get_pix_fmt(v.c_str());
    if (s.Fframe_pix_fmt == AV_PIX_FMT_NONE)
        throw FFmpegException("Unknown pixel format requested: " + v);
}

void ParseSampleFormat(const void* sender, TOptionState& s, const std::string& v) {
    if (v == "list") {
        GlobalLogger().Log(sender, llInfo, "name   depth");
        // AV_SAMPLE_FMT_NB is the library's count of sample formats and so the end of the loop.
        // The size is reported in bytes and shown in bits, so s16 appears as 16.
        for (int fmt = 0; fmt < AV_SAMPLE_FMT_NB; ++fmt)
            GlobalLogger().Log(sender, llInfo, "%-6s   %2d",
                               FF.av_get_sample_fmt_name(AVSampleFormat(fmt)),
                               FF.av_get_bytes_per_sample(AVSampleFormat(fmt)) * 8);
        return;
    }
    s.Faudio_sample_fmt = FF.av_get_sample_fmt(v.c_str()); // unknown: none, without error
}

} // namespace

// Applies one option in a fixed order: ignored names, then the table, then the codec options as
// the fallback. An exception thrown by a handler goes straight to the caller, and what earlier
// options have set stays in the state.
void TCustomFFmpeg::ParseOption(const std::string& name, const std::string& value) {
    for (const char* ignored : IgnoredOptions) {
        if (name == ignored) {
            GlobalLogger().Log(this, llInfo, "Do nothing: option - " + name);
            return;
        }
    }
    if (name == "threads") throw FFmpegException("TODO: option - " + name);

    using S = TOptionState;
    using C = TCustomFFmpeg;
    using Str = const std::string&;
    // Built once, on the first call that gets this far, and then shared by all converters. That
    // works because the rows capture only member pointers, kinds and literals; the converter and
    // its state arrive as arguments. A new row must not capture this or a local of the call, or it
    // would keep acting on the first converter.
    static const TOptionRow Table[] = {
        // General and container options
        {"loglevel", [](C&, S&, Str, Str v) { GlobalLogger().OptLogLevel(v); }},
        {"f",
         [](C& c, S& s, Str, Str v) {
             // The old format name is replaced by "image2" plus a compatibility flag that keeps
             // the difference known. An empty value leaves the format asked for earlier.
             if (v == "pgmyuv") {
                 s.Flast_asked_format = "image2";
                 s.Fpgmyuv_compatibility_hack = 1;
                 GlobalLogger().Log(&c, llInfo, "pgmyuv format is deprecated, use image2");
             } else if (!v.empty()) {
                 s.Flast_asked_format = v;
             }
         }},
        {"map", [](C&, S& s, Str, Str v) { ParseStreamMap(s, v); }},
        {"map_meta_data", [](C&, S& s, Str, Str v) { ParseMetaDataMap(s, v); }},
        {"t",
         [](C& c, S& s, Str n, Str v) {
             // The limit is stored twice, for the output to come and as the converter's total
             // duration, and both have to stay equal.
             s.Frecording_time = OptionDuration(n, v);
             c.FTotalOutputDuration = s.Frecording_time;
         }},
        {"fs", [](C&, S& s, Str, Str v) { s.Flimit_filesize = OptionInteger64(v); }},
        {"ss", DurationField(&S::Fstart_time)},
        {"itsoffset", DurationField(&S::Finput_ts_offset)},
        {"itsscale", [](C& c, S& s, Str, Str v) { ParseTimeStampScale(s, c.nb_input_files(), v); }},
        {"timestamp",
         [](C&, S& s, Str n, Str v) {
             // The date arrives in microseconds and is kept in whole seconds, rounded to the
             // nearest with halves away from zero: 1500000 becomes 2.
             const int64_t us = OptionDate(n, v);
             s.Frec_timestamp = static_cast<int64_t>(std::llround(double(us) / 1000000.0));
         }},
        {"metadata", [](C&, S& s, Str, Str v) { ParseMetadataTag(s, v); }},
        {"dframes", FrameLimit(fkData)},
        {"timelimit",
         [](C& c, S&, Str, Str) {
             GlobalLogger().Log(&c, llWarning, "Warning: -timelimit not implemented on Windows");
         }},
        {"dump", FlagField(&S::Fdo_pkt_dump)},
        {"hex", FlagField(&S::Fdo_hex_dump)},
        {"re", FlagField(&S::Frate_emu)},
        {"loop_input", FlagField(&S::Floop_input)},
        {"loop_output", IntegerField(&S::Floop_output)},
        {"v", IntegerField(&S::Fverbose)},
        {"target", [](C& c, S&, Str, Str v) { c.ApplyTargetOption(v); }},
        {"vsync", IntegerField(&S::Fvideo_sync_method)},
        {"async", IntegerField(&S::Faudio_sync_method)},
        {"adrift_threshold", NumberField(&S::Faudio_drift_threshold)},
        {"vglobal", IntegerField(&S::Fvideo_global_header)},
        {"copyts", SetField(&S::Fcopy_ts)},
        {"shortest", FlagField(&S::Fopt_shortest)},
        {"dts_delta_threshold", NumberField(&S::Fdts_delta_threshold)},
        {"programid", IntegerField(&S::Fopt_programid)},
        {"xerror", SetField(&S::Fexit_on_error)},
        {"copyinkf", IntegerField(&S::Fcopy_initial_nonkeyframes)},
        {"isync", FlagField(&S::Finput_sync)},
        {"muxdelay", NumberField(&S::Fmux_max_delay)},
        {"muxpreload", NumberField(&S::Fmux_preload)},
        // Video options
        {"b", [](C& c, S&, Str n, Str v) { c.SetBitRateOption(n, v); }},
        {"vb", [](C& c, S&, Str n, Str v) { c.SetBitRateOption(n, v); }},
        {"vframes", FrameLimit(fkVideo)},
        {"r", [](C&, S& s, Str, Str v) { ParseFrameRate(s, v); }},
        {"s", [](C&, S& s, Str, Str v) { ParseFrameSize(s, v); }},
        {"aspect", [](C&, S& s, Str, Str v) { ParseAspect(s, v); }},
        {"pix_fmt", [](C& c, S& s, Str, Str v) { ParsePixelFormat(&c, s, v); }},
        {"croptop", [](C& c, S&, Str n, Str v) { c.SetCrop(n, v); }},
        {"cropbottom", [](C& c, S&, Str n, Str v) { c.SetCrop(n, v); }},
        {"cropleft", [](C& c, S&, Str n, Str v) { c.SetCrop(n, v); }},
        {"cropright", [](C& c, S&, Str n, Str v) { c.SetCrop(n, v); }},
        {"padtop", PadField(&S::Fframe_padtop)},
        {"padbottom", PadField(&S::Fframe_padbottom)},
        {"padleft", PadField(&S::Fframe_padleft)},
        {"padright", PadField(&S::Fframe_padright)},
        {"padcolor",
         [](C&, S& s, Str, Str v) {
             // One number carries the whole colour; the conversion writes the three components in
             // place.
             PadColorToYUV(static_cast<uint32_t>(OptionInteger(v)), s.Fpadcolor[0],
                           s.Fpadcolor[1], s.Fpadcolor[2]);
         }},
        {"intra", FlagField(&S::Fintra_only)},
        {"vn", FlagField(&S::Fvideo_disable)},
        {"vdt", IntegerField(&S::Fvideo_discard)},
        {"qscale", [](C&, S& s, Str, Str v) { ParseQScale(s, v); }},
        {"rc_override", TextField(&S::Fvideo_rc_override_string)},
        {"vcodec",
         [](C& c, S& s, Str, Str v) { c.SetCodecChoice(s.Fvideo_codec_name, s.Fvideo_stream_copy, v); }},
        {"me_threshold", IntegerField(&S::Fme_threshold)},
        {"sameq", FlagField(&S::Fsame_quality)},
        {"pass", [](C&, S& s, Str, Str v) { ParsePass(s, v); }},
        {"passlogfile", TextField(&S::Fpass_logfilename_prefix)},
        {"deinterlace", FlagField(&S::Fdo_deinterlace)},
        {"psnr", FlagField(&S::Fdo_psnr)},
        {"vstats", [](C&, S& s, Str, Str) { SetVstatsFile(s); }},
        {"vstats_file", TextField(&S::Fvstats_filename)},
        {"vhook", [](C& c, S&, Str, Str v) { c.AddFrameHook(v); }},
        {"vfilters",
         [](C&, S& s, Str, Str v) {
             // An empty filter text is skipped, so it cannot erase filters set by an earlier
             // option.
             if (!v.empty())
                 s.Fvfilters = v;
         }},
        {"intra_matrix", MatrixField(&S::Fintra_matrix)},
        {"inter_matrix", MatrixField(&S::Finter_matrix)},
        {"top", IntegerField(&S::Ftop_field_first)},
        {"dc", IntegerField(&S::Fintra_dc_precision)},
        {"vtag", TagField(&S::Fvideo_codec_tag, "video")},
        {"newvideo", [](C& c, S&, Str n, Str) { c.AddNewStream(n); }},
        {"vlang", TextField(&S::Fvideo_language)},
        {"qphist", FlagField(&S::Fqp_hist)},
        {"force_fps", FlagField(&S::Fforce_fps)},
        {"vc", IntegerField(&S::Fvideo_channel)},
        {"tvstd", TextField(&S::Fvideo_standard)},
        {"vbsf", [](C& c, S&, Str n, Str v) { c.AddBitStreamFilter(n, v); }},
        // Audio options
        {"ab", [](C& c, S&, Str n, Str v) { c.SetBitRateOption(n, v); }},
        {"aframes", FrameLimit(fkAudio)},
        {"aq", NumberField(&S::Faudio_qscale)},
        {"ar",
         [](C&, S& s, Str, Str v) {
             // Zero and negative rates are ignored without an error, which keeps the rate set
             // before. The "ac" row treats the channel count the same way.
             if (const int rate = OptionInteger(v); rate > 0)
                 s.Faudio_sample_rate = rate;
         }},
        {"ac",
         [](C&, S& s, Str, Str v) {
             if (const int channels = OptionInteger(v); channels > 0)
                 s.Faudio_channels = channels;
         }},
        {"an", FlagField(&S::Faudio_disable)},
        {"acodec",
         [](C& c, S& s, Str, Str v) { c.SetCodecChoice(s.Faudio_codec_name, s.Faudio_stream_copy, v); }},
        {"atag", TagField(&S::Faudio_codec_tag, "audio")},
        {"vol", IntegerField(&S::Faudio_volume)},
        {"newaudio", [](C& c, S&, Str n, Str) { c.AddNewStream(n); }},
        {"alang", TextField(&S::Faudio_language)},
        {"sample_fmt", [](C& c, S& s, Str, Str v) { ParseSampleFormat(&c, s, v); }},
        {"absf", [](C& c, S&, Str n, Str v) { c.AddBitStreamFilter(n, v); }},
        // Subtitle options
        {"sn", FlagField(&S::Fsubtitle_disable)},
        {"scodec",
         [](C& c, S& s, Str, Str v) {
             c.SetCodecChoice(s.Fsubtitle_codec_name, s.Fsubtitle_stream_copy, v);
         }},
        {"newsubtitle", [](C& c, S&, Str n, Str) { c.AddNewStream(n); }},
        {"slang", TextField(&S::Fsubtitle_language)},
        {"stag", TagField(&S::Fsubtitle_codec_tag, "subtitle")},
        {"sbsf", [](C& c, S&, Str n, Str v) { c.AddBitStreamFilter(n, v); }},
        // Presets
        {"apre", [](C& c, S&, Str n, Str v) { c.LoadPreset(n, v); }},
        {"vpre", [](C& c, S&, Str n, Str v) { c.LoadPreset(n, v); }},
        {"spre", [](C& c, S&, Str n, Str v) { c.LoadPreset(n, v); }},
        {"fpre", [](C& c, S&, Str n, Str v) { c.LoadPreset(n, v); }},
    };

    // A linear search with an exact, case-sensitive comparison; the first matching row ends it. If
    // a name were listed twice, the later row would never run.
    for (const TOptionRow& row : Table) {
        if (name == row.name) {
            row.handler(*this, *this, name, value);
            return;
        }
    }
    SetCodecOption(name, value); // a name no library option knows is dropped
}

// Serves the video, audio and subtitle codec rows, which pass their own name and copy fields. An
// empty value changes nothing, "copy" asks for the stream to be taken over without a codec name,
// and other text is stored as the codec name without checking that such a codec exists.
void TCustomFFmpeg::SetCodecChoice(std::optional<std::string>& name, int& streamCopy,
                                   const std::string& value) {
    if (value.empty()) return;
    // Cleared before the choice, so that "copy" after an earlier codec option does not leave the
    // old name behind.
    name.reset();
    if (value == "copy")
        streamCopy = 1;
    else
        name = value;
}

// Bit rates are given in bits/s; a value below 1000 was almost certainly meant as kbit/s.
void TCustomFFmpeg::SetBitRateOption(const std::string& name, const std::string& value) {
    // When the option was not taken there is no new rate to judge, so the check below is skipped.
    if (!SetCodecOption(name, value)) return;
    // The first letter selects the option context: "ab" is audio, while "b" and "vb" are both
    // video.
    const AVMediaType type = name[0] == 'a' ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    // Looks at the stored rate, not at the text. A stored 128 draws the warning but is neither
    // changed nor refused.
    if (FOptions.avcodec_opts[type]->bit_rate < 1000)
        GlobalLogger().Log(this, llWarning,
                           "WARNING: The bitrate parameter is set too low. It takes bits/s as "
                           "argument, not kbits/s");
}

// Cuts a band off one edge and shrinks the matching frame extent by it, so later crops are
// measured against what is left. With a height of 480, "croptop" 100 leaves 380; a "cropbottom" of
// 380 is then refused, while 379 would leave one line. A negative band is ignored.
void TCustomFFmpeg::SetCrop(const std::string& name, const std::string& value) {
    const int band = OptionInteger(value);
    if (band < 0) return;
    const bool vertical = name == "croptop" || name == "cropbottom";
    int& extent = vertical ? Fframe_height : Fframe_width;
    // Tested before anything is written, so a refused crop leaves band and extent alone. With an
    // extent of 0 even a band of 0 fails, so the frame size has to be known before this option is
    // applied.
    if (band >= extent)
        throw FFmpegException(std::string(vertical ? "Vertical" : "Horizontal") +
                              " crop dimensions are outside the range of the original image.\n"
                              "Remember to crop first and scale second.");
    // The last branch takes whatever is not one of the three names tested, so a further crop row
    // needs its own case here.
    int& target = name == "croptop"      ? Fframe_topBand
                  : name == "cropbottom" ? Fframe_bottomBand
                  : name == "cropleft"   ? Fframe_leftBand
                                         : Fframe_rightBand;
    target = band;
    extent -= band;
}

void TCustomFFmpeg::AddBitStreamFilter(const std::string& name, const std::string& value) {
    // An empty value, or one that starts with "=" and so has no filter name, is ignored without an
    // error.
    if (value.empty() || value[0] == '=') return;
    const size_t eq = value.find('=');
    // Only the part before "=" is looked up in the library. The chain receives the whole value,
    // arguments included, in the order the options were given.
    const std::string filter = eq == std::string::npos ? value : value.substr(0, eq);
    if (FF.av_bsf_get_by_name(filter.c_str()) == nullptr)
        throw FFmpegException("Unknown bitstream filter " + TrimText(value));
    // Picks the chain by the first letter of the option: "vbsf" video, "absf" audio, and "sbsf"
    // falls to the last case.
    std::vector<std::string>& chain = name[0] == 'v'   ? Fvideo_bitstream_filters
                                      : name[0] == 'a' ? Faudio_bitstream_filters
                                                       : Fsubtitle_bitstream_filters;
    chain.push_back(value);
}

void TCustomFFmpeg::AddFrameHook(const std::string& value) {
    // A bar anywhere in the text makes the bar the separator, so arguments may then contain
    // spaces: "hook a b" gives three arguments, "hook|a b" gives two.
    const char separator = value.find('|') != std::string::npos ? '|' : ' ';
    std::vector<std::string> args;
    size_t pos = 0;
    // The last piece moves the position to one past the size, which ends the loop; an empty text
    // passes once and yields nothing. Empty pieces between doubled separators are dropped, and
    // reading stops after 254 arguments.
    while (pos <= value.size() && args.size() < 254) {
        size_t end = value.find(separator, pos);
        if (end == std::string::npos) end = value.size();
        if (end > pos) args.push_back(value.substr(pos, end - pos));
        pos = end + 1;
    }
    // The order of the tests matters: the adder is called only when it is set and there is at
    // least one argument. Its refusal raises the same error as a missing adder.
    if (args.empty() || !FFrameHookAdder || !FFrameHookAdder(args))
        throw FFmpegException("Failed to add video hook function: " + value);
    // The arguments are moved into the list only after the adder has seen them, and the flag is
    // raised only for a hook that was accepted.
    Fframe_hooks.push_back(std::move(args));
    Fusing_vhook = true;
}

// Adds a further stream to the output file opened last, so the option must come after that file.
// The option name itself tells which kind of stream is wanted.
void TCustomFFmpeg::AddNewStream(const std::string& kind) {
    // Without this test, back() on an empty list would be undefined behaviour.
    if (Foutput_files.empty()) throw FFmpegException("At least one output file must be specified");
    TOutputFile& output = *Foutput_files.back();
    if (kind == "newvideo")
        NewVideoStream(output);
    else if (kind == "newaudio")
        NewAudioStream(output);
    else
        NewSubtitleStream(output);
}

} // namespace lumavid

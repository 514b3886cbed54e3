// The probe's description text (FileInfoText) and its parts.

#include "engine/probe/AVProbe.h"
#include "engine/runtime/AVResources.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegLogger.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

namespace lumavid {

namespace {

// Builds the text that describes an opened media file: general lines first, then the container's
// metadata, then the streams grouped by program, and last the streams that belong to no program.
// FileInfoText drives this and checks that a file is open; StreamInfoLine and ProgramLines use the
// file handle unchecked, so they may only run while one is open. Blocks end with their own line
// end and the helpers for parts of a line bring their own leading comma, so pieces are simply
// appended and a value that is left out adds nothing.
constexpr const char* kLineEnd = "\r\n";

// ID3v2 frame names and the words the description shows for them.
constexpr std::pair<std::string_view, const char*> kID3v2Names[] = {
    {"TALB", "album"},     {"TAL", "album"},      {"TCOM", "composer"},  {"TCON", "genre"},
    {"TCO", "genre"},      {"TCOP", "copyright"}, {"TDRL", "date"},      {"TENC", "encoder"},
    {"TEN", "encoder"},    {"TIT2", "title"},     {"TT2", "title"},      {"TLAN", "language"},
    {"TPE1", "artist"},    {"TP1", "artist"},     {"TPOS", "disc"},      {"TPUB", "publisher"},
    {"TRCK", "track"},     {"TRK", "track"},      {"TSOA", "albumsort"}, {"TSOP", "authorsort"},
    {"TSOT", "titlesort"}, {"TYER", "year"}};

// The match is exact and case-sensitive; a key not in the table is shown unchanged.
std::string ShownKey(const char* key) {
    for (const auto& [id3, shown] : kID3v2Names)
        if (id3 == key) return shown;
    return key;
}

// prefix + "Metadata:" and one line per entry (the language excepted); nothing when the
// dictionary holds nothing else.
std::string MetadataBlock(const std::string& prefix, const AVDictionary* dict) {
    // Collected before the heading is written, because only then is it known whether an entry is
    // left to show.
    std::string lines;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // continues the walk after it.
    while ((entry = FF.av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        // StreamInfoLine already shows a stream's language in its heading line.
        if (std::string_view(entry->key) == "language") continue;
        lines +=
            FormatStr("%s  %-16s: %s", prefix.c_str(), ShownKey(entry->key).c_str(), entry->value) +
            kLineEnd;
    }
    return lines.empty() ? lines : prefix + "Metadata:" + kLineEnd + lines;
}

// "seconds.microseconds" of a time in microseconds.
std::string SecondsText(std::int64_t us) {
    // The fraction is padded to six digits: 1500000 gives "1.500000". The remainder takes the sign
    // of the time, so without llabs -1500000 would show a second minus after the point.
    return FormatStr("%d.%.6d", static_cast<int>(us / AV_TIME_BASE),
                     static_cast<int>(std::llabs(us % AV_TIME_BASE)));
}

// ", <rate> <name>" in the precision the rate needs.
std::string RateText(AVRational rate, const char* name) {
    // Also keeps the division below from a zero denominator.
    if (rate.num == 0 || rate.den == 0) return "";
    const double value = double(rate.num) / rate.den;
    // Rounded hundredths choose the format: 30000/1001 gives 2997 and shows "29.97", 25/1 gives
    // 2500 and shows "25", 90000/1 gives 9000000, a multiple of 100000, and shows "90k".
    const long long hundredths = std::llround(value * 100);
    if (hundredths % 100 != 0) return FormatStr(", %3.2f %s", value, name);
    if (hundredths % (100 * 1000) != 0) return FormatStr(", %1.0f %s", value, name);
    return FormatStr(", %1.0fk %s", value / 1000, name);
}

// The codec context of a stream's parameters; null when it cannot be made.
TCodecContextPtr ParametersContext(const AVStream* st) {
    // Allocated without a codec, so that CodecRate can still name the decoder when it opens the
    // context.
    TCodecContextPtr ctx(FF.avcodec_alloc_context3(nullptr));
    if (ctx && FF.avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0) ctx.reset();
    return ctx;
}

// This generation no longer exposes the time base a decoder counts in. It was the stream's frame
// rate times the decoder's ticks per frame (2 for decoders that count fields, such as H.264), so
// the decoder is opened briefly to learn its ticks per frame.
AVRational CodecRate(const AVStream* st) {
    // Whatever fails below, the stream's frame rate stays the result.
    AVRational rate = st->r_frame_rate;
    if (rate.num == 0 || rate.den == 0) return rate;
    const AVCodec* decoder = FF.avcodec_find_decoder(st->codecpar->codec_id);
    TCodecContextPtr ctx = decoder != nullptr ? ParametersContext(st) : nullptr;
    if (!ctx) return rate;
    // One thread is enough, as nothing is decoded here.
    ctx->thread_count = 1;
    // Declared after ctx, so it would be released before ctx is destroyed; hence the explicit
    // reset at the end.
    TCodecLockGuard lock;
    // With 2 ticks per frame 30000/1001 becomes 60000/1001. The product is formed in 64 bits and
    // then reduced to fit an int.
    if (FF.avcodec_open2(ctx.get(), decoder, nullptr) >= 0 && ctx->ticks_per_frame > 1)
        FF.av_reduce(&rate.num, &rate.den, std::int64_t(rate.num) * ctx->ticks_per_frame, rate.den,
                     INT_MAX);
    ctx.reset(); // closes the decoder under the lock
    return rate;
}

std::string CodecDescription(const AVStream* st) {
    // Zero-filled, so the result is an empty string when no context can be made.
    char text[256] = {};
    if (TCodecContextPtr ctx = ParametersContext(st))
        FF.avcodec_string(text, sizeof text, ctx.get(), 0);
    return text;
}

std::string StreamTimes(const AVStream* st) {
    std::string text;
    // Rescaling from a time base with a zero part could divide by zero. Such a stream gets no
    // start time and "N/A" as its duration.
    const bool scalable = st->time_base.num != 0 && st->time_base.den != 0;
    if (st->start_time != AV_NOPTS_VALUE && scalable)
        text += ", StartTime: " +
                SecondsText(FF.av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q));
    if (st->duration == AV_NOPTS_VALUE || !scalable) return text + ", Duration: N/A";
    return text + ", Duration: " +
           FormatTimeUS(FF.av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q));
}

std::string LocalTimeText(std::int64_t seconds) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = {};
    // localtime_r fills the caller's own structure, not a shared one. If it cannot convert the
    // time, the text stays empty.
    if (localtime_r(&moment, &parts) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// A missing entry and an empty value both give "N/A". With flags 0 the whole key must match, but
// its case does not matter.
std::string ValueOrNA(const AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* entry = FF.av_dict_get(dict, key, nullptr, 0);
    return entry != nullptr && entry->value != nullptr && entry->value[0] != '\0' ? entry->value
                                                                                  : "N/A";
}

} // namespace

// AIndex must be below nb_streams; it is not tested here, the callers see to it.
std::string TCustomAVProbe::StreamInfoLine(int AIndex) {
    const AVStream* st = FFileHandle->streams[AIndex];
    std::string line = FormatStr("Stream #%d", AIndex);
    if (FFileHandle->iformat != nullptr && (FFileHandle->iformat->flags & AVFMT_SHOW_IDS))
        line += FormatStr("[0x%x]", st->id);
    const AVDictionaryEntry* language = FF.av_dict_get(st->metadata, "language", nullptr, 0);
    if (language != nullptr && language->value != nullptr && language->value[0] != '\0')
        line += FormatStr("(%s)", language->value);
    // The divisor is 0 only when both parts are 0; using 1 then prints "0/0" and avoids a division
    // by zero.
    int divisor = FF.av_gcd(st->time_base.num, st->time_base.den);
    if (divisor == 0) divisor = 1;
    line += FormatStr(", %d/%d", st->time_base.num / divisor, st->time_base.den / divisor);
    line += ": " + CodecDescription(st);

    const AVCodecParameters* par = st->codecpar;
    const AVRational sar = st->sample_aspect_ratio;
    // The codec description already includes the codec's own pixel aspect ratio, so the stream's
    // is added only where it differs. For 720x576 with 16:15, 11520:8640 reduces to a display
    // ratio of 4:3.
    if (sar.num != 0 && av_cmp_q(sar, par->sample_aspect_ratio) != 0) {
        AVRational dar{};
        FF.av_reduce(&dar.num, &dar.den, std::int64_t(par->width) * sar.num,
                     std::int64_t(par->height) * sar.den, 1024 * 1024);
        line =
            FormatStr("%s, PAR %d:%d DAR %d:%d", line.c_str(), sar.num, sar.den, dar.num, dar.den);
    }
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        line += RateText(st->avg_frame_rate, "fps");
        line += RateText(st->r_frame_rate, "tbr");
        // The time base is turned over to read as a rate: 1/90000 shows as "90k tbn".
        line += RateText(AVRational{st->time_base.den, st->time_base.num}, "tbn");
        // Opens a decoder for each video stream described, which makes this the costly part of the
        // line.
        line += RateText(CodecRate(st), "tbc");
    }
    return line + StreamTimes(st) + kLineEnd + MetadataBlock("  ", st->metadata);
}

std::string TCustomAVProbe::ProgramLines(const AVProgram* AProgram) {
    std::string text = FormatStr("Program %d %s@%s", AProgram->id,
                                 ValueOrNA(AProgram->metadata, "service_provider").c_str(),
                                 ValueOrNA(AProgram->metadata, "service_name").c_str()) +
                       kLineEnd + MetadataBlock("  ", AProgram->metadata);
    // Indexes outside the stream table are passed over. A stream listed by several programs is
    // described under each of them.
    for (unsigned i = 0; i < AProgram->nb_stream_indexes; ++i)
        if (AProgram->stream_index[i] < FFileHandle->nb_streams)
            text += StreamInfoLine(static_cast<int>(AProgram->stream_index[i]));
    return text;
}

std::string TCustomAVProbe::FileInfoText() {
    if (FFileHandle == nullptr) {
        ReportError(AV_LOG_WARNING, "file not loaded.");
        return "";
    }
    const AVFormatContext* ctx = FFileHandle;
    std::string text = "File Name: " + FFileName + kLineEnd;
    text += "Format Name: " + FormatName() + kLineEnd;
    text += "Format Long Name: " + FormatLongName() + kLineEnd;
    text += "File Size: " + FormatFileSize(FFileSize) + kLineEnd;
    const bool hasDuration = ctx->duration != AV_NOPTS_VALUE && ctx->duration >= 0;
    text += "Duration: " + (hasDuration ? FormatTimeUS(ctx->duration) : "N/A") + kLineEnd;
    // A negative start time of the file is left out here, while StreamTimes does not filter
    // negative ones.
    if (ctx->start_time != AV_NOPTS_VALUE && ctx->start_time >= 0)
        text += "StartTime: " + SecondsText(ctx->start_time) + kLineEnd;
    // Whole kilobits, rounded down: 128500 shows as 128 kb/s.
    if (ctx->bit_rate < 1)
        text += std::string("Bit Rate: N/A") + kLineEnd;
    else
        text += FormatStr("Bit Rate: %lld kb/s", static_cast<long long>(ctx->bit_rate / 1000)) +
                kLineEnd;
    const std::int64_t timeStamp = FileStreamInfo().TimeStamp;
    if (timeStamp > 0) text += "Time Stamp: " + LocalTimeText(timeStamp) + kLineEnd;
    text += MetadataBlock("", ctx->metadata);

    // Marks the streams described with a program, so that the last loop adds just the others; in a
    // file without programs that is all of them.
    std::vector<bool> inProgram(ctx->nb_streams, false);
    for (unsigned p = 0; p < ctx->nb_programs; ++p) {
        const AVProgram* program = ctx->programs[p];
        text += ProgramLines(program);
        // Needs the same bounds test as ProgramLines, since the index addresses a vector of
        // nb_streams elements.
        for (unsigned i = 0; i < program->nb_stream_indexes; ++i)
            if (program->stream_index[i] < ctx->nb_streams)
                inProgram[program->stream_index[i]] = true;
    }
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (!inProgram[i]) text += StreamInfoLine(static_cast<int>(i));
    return text;
}

} // namespace lumavid

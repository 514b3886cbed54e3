/*
 * Opens a media file through the engine's own I/O, or attaches to a context opened elsewhere, and
 * answers questions about its container and streams. Both ways in close the previous input first
 * and end in RefreshStreamInfo, which caches the size, the stream counts and the first stream of
 * each kind. The queries then read the library's context directly, using the cached numbers to
 * check and choose stream indices. Failures leave a text in FLastErrMsg, while unbound libraries
 * raise an exception.
 */
#include "engine/probe/AVProbe.h"

#include "engine/converter/FFmpeg.h"
#include "engine/io/MeasuredDuration.h"
#include "engine/io/UnicodeProtocol.h"
#include "engine/probe/ProbeState.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/runtime/FFmpegLogger.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace lumavid {

// The header repeats these library values so that it needs no library include; the build stops
// here if they ever differ.
static_assert(kNoTimeStamp == AV_NOPTS_VALUE);
static_assert(kNoFormat == AV_PIX_FMT_NONE && kNoFormat == AV_SAMPLE_FMT_NONE);

namespace {

// A missing key and an empty value both give an empty string. With flags 0 the key must match in
// full, but upper and lower case are alike.
std::string MetadataValue(const AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* entry = FF.av_dict_get(dict, key, nullptr, 0);
    return entry != nullptr && entry->value != nullptr ? entry->value : "";
}

// The leading decimal number of a metadata value ("2009-05-01" gives 2009, "3/12" gives 3); 0 when
// the value is absent or does not start with a number.
int MetadataNumber(const AVDictionary* dict, const char* key) {
    const std::string text = MetadataValue(dict, key);
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Negative numbers count as absent: "-5" gives 0.
    return value > 0 && value <= INT_MAX ? static_cast<int>(value) : 0;
}

// Bit rates are 64-bit in the library but int in the info structs: 3000000000 becomes 2147483647
// instead of wrapping to a negative number.
int ClampToInt(std::int64_t value) {
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Only the library's "no time stamp" value is replaced; other negative times pass unchanged.
std::int64_t ValueOrMinusOne(std::int64_t value) {
    return value == AV_NOPTS_VALUE ? -1 : value;
}

// Seconds since 1970 of the container's creation time (ISO 8601 text in this generation).
std::int64_t CreationTime(const AVDictionary* dict) {
    const std::string text = MetadataValue(dict, "creation_time");
    std::int64_t us = 0;
    // The last argument 0 makes av_parse_time read a date, not a duration. It yields microseconds,
    // and the division drops the fraction: 1500000 gives 1. Missing or unreadable text gives 0.
    if (text.empty() || FF.av_parse_time(&us, text.c_str(), 0) < 0) return 0;
    return us / 1000000;
}

// The codec as the description shows it: the decoder's name and long name, or what the stream
// tells of its codec.
std::string CodecDisplayName(const AVStream* AStream) {
    const AVCodecParameters* par = AStream->codecpar;
    if (const AVCodec* codec = FF.avcodec_find_decoder(par->codec_id)) {
        if (codec->long_name != nullptr && codec->long_name[0] != '\0')
            return FormatStr("%s(%s)", codec->name, codec->long_name);
        return codec->name;
    }
    // Tested before the descriptor lookup, so this spelling is shown whatever name a descriptor
    // would give.
    if (par->codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
    if (const AVCodecDescriptor* desc = FF.avcodec_descriptor_get(par->codec_id)) return desc->name;
    // The tag holds four characters, lowest byte first: 0x31637661 shows as "avc1 / 0x31637661".
    // If one of the bytes is not printable only the number is shown, so 0x1B gives "0x001b".
    const unsigned tag = par->codec_tag;
    const auto printable = [](unsigned c) { return c >= 32 && c <= 126; };
    if (printable(tag & 0xFF) && printable((tag >> 8) & 0xFF) && printable((tag >> 16) & 0xFF) &&
        printable(tag >> 24))
        return FormatStr("%c%c%c%c / 0x%04X", tag & 0xFF, (tag >> 8) & 0xFF, (tag >> 16) & 0xFF,
                         tag >> 24, tag);
    return FormatStr("0x%04x", tag);
}

// The stream's raw start and duration and their microsecond forms. A time base with denominator 0
// is first corrected in the stream (numerator as denominator, then 1).
template <class TInfo> void FillStreamTimes(AVStream* st, TInfo& info) {
    // Shared by the audio and video infos, which have the same time fields.
    info.Language = MetadataValue(st->metadata, "language");
    info.CodecName = CodecDisplayName(st);
    info.StartTime = ValueOrMinusOne(st->start_time);
    info.Duration = ValueOrMinusOne(st->duration);
    // A denominator of 0 cannot be used for rescaling. 1/0 becomes 1/1, so a start of 90 scales to
    // 90 seconds; 0/0 becomes 0/1 and leaves at the numerator test below.
    if (st->time_base.den == 0) {
        st->time_base.den = st->time_base.num;
        if (st->time_base.den == 0) st->time_base.den = 1;
    }
    if (st->time_base.num == 0) return; // no scale known: the scaled times stay -1
    // With a time base of 1/90000, a start of 90000 becomes 1000000 microseconds. The raw value is
    // tested, not the -1 form, so a genuine negative start is scaled too.
    if (st->start_time != AV_NOPTS_VALUE)
        info.StartTimeScaled = FF.av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
    if (st->duration != AV_NOPTS_VALUE)
        info.DurationScaled = FF.av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
}

} // namespace

// The derived part is already destroyed here, so the call is qualified to show that only the base
// version runs. It frees an owned input and merely drops an attached one.
TCustomAVProbe::~TCustomAVProbe() {
    TCustomAVProbe::CloseFile();
}

// ---- Libraries ----------------------------------------------------------------------------------

bool TCustomAVProbe::LoadAVLib(const std::string& APath) {
    // The loader serves the whole process, so this path also applies to its other users.
    GlobalLoader().SetLibraryPath(APath);
    if (GlobalLoader().Load(ProbeLibraries)) return true;
    FLastErrMsg = GlobalLoader().LastErrMsg();
    return false;
}

bool TCustomAVProbe::AVLibLoaded() const {
    return GlobalLoader().Loaded(ProbeLibraries);
}

// Closing the file calls into the libraries, so it must happen while they are still bound.
void TCustomAVProbe::UnloadAVLib() {
    CloseFile();
    GlobalLoader().Unload(ProbeLibraries);
}

void TCustomAVProbe::CheckLibrariesLoaded() {
    static constexpr std::pair<TLibrary, const char*> required[] = {
        {avCodec, "LibAVCodec not loaded."},
        {avFormat, "LibAVFormat not loaded."},
        {avUtil, "LibAVUtil not loaded."},
        {swScale, "LibSwScale not loaded."}};
    for (const auto& [lib, message] : required)
        if (!GlobalLoader().Loaded(lib)) throw FFmpegException(message);
}

// Nothing in this class clears the text on success, so LastErrMsg tells something only after a
// call has failed.
void TCustomAVProbe::ReportError(int ALevel, const std::string& AText) {
    FLastErrMsg = AText;
    GlobalLogger().Log(this, AVToLogLevel(ALevel), AText);
}

// ---- Opening and closing
// -------------------------------------------------------------------------

bool TCustomAVProbe::LoadFile(const std::string& AFileName, const std::string& AFormatName) {
    // Throws before CloseFile, so with unbound libraries the probe's state stays as it was. Past
    // this point the previous file is closed even if the new one fails to open.
    CheckLibrariesLoaded();
    CloseFile();
    const AVInputFormat* format = nullptr;
    if (!AFormatName.empty()) {
        format = FF.av_find_input_format(AFormatName.c_str());
        if (format == nullptr) {
            FLastErrMsg = "Unknown input format: " + AFormatName;
            return false;
        }
    }
    const std::string libraryName = ToLibraryFileName(AFileName);
    // Kept local until the open succeeds, so the early returns release the I/O without touching
    // the probe's members.
    auto owned = std::make_unique<TOwnedInput>();
    int err = OpenLibraryIO(libraryName, AVIO_FLAG_READ, owned->IO);
    // The context stays null either because the I/O failed, where err is already set, or because
    // the allocation failed, which the branch below turns into ENOMEM.
    AVFormatContext* ctx = err < 0 ? nullptr : FF.avformat_alloc_context();
    if (ctx != nullptr) {
        // Set before opening, so the library reads through this I/O and leaves closing it to the
        // probe.
        ctx->pb = owned->IO.get();
        // On failure the library frees the context it was given.
        err = FF.avformat_open_input(&ctx, libraryName.c_str(), format, nullptr);
    } else if (err >= 0) {
        err = AVERROR(ENOMEM);
    }
    if (err < 0) {
        ReportError(AV_LOG_ERROR, OpenErrorText(AFileName, err));
        return false;
    }
    owned->Context.reset(ctx);
    // The members are filled before the streams are read, so that CloseFile can undo everything if
    // that step fails.
    FOwnedInput = std::move(owned);
    FFileHandle = ctx;
    FOwnHandle = true;
    FFileName = AFileName;
    {
        // Reading stream information can open decoders, which must happen under the codec lock.
        // The braces release it as soon as the call returns.
        TCodecLockGuard lock;
        err = FF.avformat_find_stream_info(ctx, nullptr);
    }
    if (err < 0) {
        // The message is set after closing, so nothing that happens during the close can replace
        // it.
        CloseFile();
        FLastErrMsg = AFileName + ": could not find codec parameters";
        return false;
    }
    MeasureGuessedDuration(ctx);
    RefreshStreamInfo();
    // CloseFile clears this, so it is stored last and is set only for a file that opened.
    FForceFormat = AFormatName;
    return true;
}

// FOwnedInput stays empty after CloseFile, so the attached context is never freed here. AHandle
// must not be the probe's own FileHandle(), because that context is freed before the new one is
// stored.
void TCustomAVProbe::SetFileHandle(AVFormatContext* AHandle) {
    CheckLibrariesLoaded();
    CloseFile();
    FOwnHandle = false;
    FFileHandle = AHandle;
    FFileName =
        AHandle != nullptr && AHandle->url != nullptr ? FromLibraryFileName(AHandle->url) : "";
    RefreshStreamInfo();
}

// May be called repeatedly and without a file. The handle must be null before RefreshStreamInfo
// runs; otherwise that would read a context just freed.
void TCustomAVProbe::CloseFile() {
    FForceFormat.clear();
    FOwnedInput.reset();
    FFileHandle = nullptr;
    FOwnHandle = false;
    FFileName.clear();
    RefreshStreamInfo();
}

// Requires an open handle. The reader's own size wins; the file system is asked only when that is
// 0 or negative. If no such path exists, as with a network address, the reader's answer is
// returned unchanged.
std::int64_t TCustomAVProbe::ReadFileSize() const {
    const std::int64_t containerSize =
        FFileHandle->pb != nullptr ? FF.avio_size(FFileHandle->pb) : 0;
    if (containerSize > 0) return containerSize;
    // The error_code overloads report failure by value, so a file that vanishes between the two
    // calls gives -1 and no exception.
    std::error_code ec;
    const std::filesystem::path path(FFileName);
    if (!std::filesystem::exists(path, ec)) return containerSize;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

// After this, -1 in a count means no file and 0 means an open file without such streams. A first
// index stays -1 in both cases.
void TCustomAVProbe::RefreshStreamInfo() {
    FFileSize = -1;
    FStreamCount = FProgramCount = -1;
    FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
    FFirstAudioStreamIndex = FFirstVideoStreamIndex = FFirstSubtitleStreamIndex = -1;
    if (FFileHandle == nullptr) return;
    FFileSize = ReadFileSize();
    FStreamCount = static_cast<int>(FFileHandle->nb_streams);
    FProgramCount = static_cast<int>(FFileHandle->nb_programs);
    FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
    for (int i = 0; i < FStreamCount; ++i) {
        switch (FFileHandle->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            // The old count is tested, so only the first stream of a kind sets its index. For
            // video, audio, audio the audio count is 2 with first index 1, and the subtitle index
            // stays -1.
            if (FAudioStreamCount++ == 0) FFirstAudioStreamIndex = i;
            break;
        case AVMEDIA_TYPE_VIDEO:
            if (FVideoStreamCount++ == 0) FFirstVideoStreamIndex = i;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            if (FSubtitleStreamCount++ == 0) FFirstSubtitleStreamIndex = i;
            break;
        // Data and other streams count only in FStreamCount.
        default:
            break;
        }
    }
}

// ---- Information
// ---------------------------------------------------------------------------------

std::string TCustomAVProbe::FormatName() const {
    // The name can be a comma-separated list when one demuxer serves several formats, such as
    // "mov,mp4,m4a,3gp,3g2,mj2", so comparing it with a single name may miss.
    return FFileHandle != nullptr && FFileHandle->iformat != nullptr ? FFileHandle->iformat->name
                                                                     : "";
}

std::string TCustomAVProbe::FormatLongName() const {
    if (FFileHandle == nullptr || FFileHandle->iformat == nullptr) return "";
    const char* name = FFileHandle->iformat->long_name;
    return name != nullptr ? name : "";
}

TFileStreamInfo TCustomAVProbe::FileStreamInfo() {
    TFileStreamInfo info;
    if (FFileHandle == nullptr) {
        ReportError(AV_LOG_WARNING, "file not loaded.");
        return info;
    }
    const AVDictionary* meta = FFileHandle->metadata;
    // The container's times are already in microseconds, so they need no rescaling as a stream's
    // do.
    info.StartTime = ValueOrMinusOne(FFileHandle->start_time);
    info.Duration = ValueOrMinusOne(FFileHandle->duration);
    info.BitRate = ClampToInt(FFileHandle->bit_rate);
    info.TimeStamp = CreationTime(meta);
    // "date" is consulted only when "year" gives no positive number.
    info.Year = MetadataNumber(meta, "year");
    if (info.Year == 0) info.Year = MetadataNumber(meta, "date");
    info.Track = MetadataNumber(meta, "track");
    info.Title = MetadataValue(meta, "title");
    // Demuxers of this generation name the author "artist".
    info.Author = MetadataValue(meta, "author");
    if (info.Author.empty()) info.Author = MetadataValue(meta, "artist");
    info.Copyright = MetadataValue(meta, "copyright");
    info.Comment = MetadataValue(meta, "comment");
    info.Album = MetadataValue(meta, "album");
    info.Genre = MetadataValue(meta, "genre");
    return info;
}

AVStream* TCustomAVProbe::ValidStream(int AStreamIndex) {
    if (FFileHandle == nullptr) {
        ReportError(AV_LOG_WARNING, "file not loaded.");
        return nullptr;
    }
    // Checked against the count cached by the last RefreshStreamInfo; streams the demuxer adds
    // later stay out of reach until the next refresh.
    if (AStreamIndex < 0 || AStreamIndex >= FStreamCount) {
        ReportError(AV_LOG_ERROR, FormatStr("stream index #%d is invalid.", AStreamIndex));
        return nullptr;
    }
    return FFileHandle->streams[AStreamIndex];
}

AVStream* TCustomAVProbe::StreamOfKind(int AStreamIndex, int AType, const char* AKind) {
    // ValidStream makes the same test, but without it here index -1 on a closed probe would be
    // reported as a missing stream of that kind.
    if (FFileHandle == nullptr) {
        ReportError(AV_LOG_WARNING, "file not loaded.");
        return nullptr;
    }
    // Only -1 selects the first stream; -2, for example, goes on to ValidStream and is reported as
    // invalid.
    if (AStreamIndex == -1) {
        AStreamIndex = AType == AVMEDIA_TYPE_AUDIO   ? FFirstAudioStreamIndex
                       : AType == AVMEDIA_TYPE_VIDEO ? FFirstVideoStreamIndex
                                                     : FFirstSubtitleStreamIndex;
        if (AStreamIndex < 0) {
            ReportError(AV_LOG_ERROR, FormatStr("no %s stream.", AKind));
            return nullptr;
        }
    }
    AVStream* st = ValidStream(AStreamIndex);
    if (st != nullptr && st->codecpar->codec_type != AType) {
        ReportError(AV_LOG_ERROR, FormatStr("stream #%d is not %s stream.", AStreamIndex, AKind));
        return nullptr;
    }
    return st;
}

// Here -1 does not mean the first stream: it gives false and reports an invalid index. A valid
// stream of another type gives false without a report.
bool TCustomAVProbe::IsStreamOfType(int AStreamIndex, int AType) {
    const AVStream* st = ValidStream(AStreamIndex);
    return st != nullptr && st->codecpar->codec_type == AType;
}

bool TCustomAVProbe::IsAudioStream(int AStreamIndex) {
    return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_AUDIO);
}

bool TCustomAVProbe::IsVideoStream(int AStreamIndex) {
    return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_VIDEO);
}

bool TCustomAVProbe::IsSubtitleStream(int AStreamIndex) {
    return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
}

// On failure the info keeps its defaults, so Channels is -1, and the reason is in LastErrMsg.
TAudioStreamInfo TCustomAVProbe::GetAudioStreamInfo(int AStreamIndex) {
    TAudioStreamInfo info;
    AVStream* st = StreamOfKind(AStreamIndex, AVMEDIA_TYPE_AUDIO, "audio");
    if (st == nullptr) return info;
    FillStreamTimes(st, info);
    const AVCodecParameters* par = st->codecpar;
    info.BitRate = ClampToInt(par->bit_rate);
    info.Channels = par->ch_layout.nb_channels;
    info.SampleRate = par->sample_rate;
    info.SampleFormat = par->format;
    return info;
}

TVideoStreamInfo TCustomAVProbe::GetVideoStreamInfo(int AStreamIndex) {
    TVideoStreamInfo info;
    AVStream* st = StreamOfKind(AStreamIndex, AVMEDIA_TYPE_VIDEO, "video");
    if (st == nullptr) return info;
    FillStreamTimes(st, info);
    const AVCodecParameters* par = st->codecpar;
    info.BitRate = ClampToInt(par->bit_rate);
    info.Height = par->height;
    info.Width = par->width;
    if (par->height > 0) {
        // An unknown sample aspect ratio means square pixels.
        AVRational sar = FF.av_guess_sample_aspect_ratio(FFileHandle, st, nullptr);
        if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
        // For 720x576 with a sample aspect of 16:15 this gives 720 * 16 / 15 / 576 = 1.333. The
        // double keeps the product from overflowing int. Height 0 skips the block and leaves -1.
        info.AspectRatio = static_cast<float>(double(par->width) * sar.num / sar.den / par->height);
    }
    info.PixFmt = par->format;
    // Copied unchecked, and both parts can be 0 when the library found no rate, so test den before
    // dividing.
    info.FrameRate = {st->r_frame_rate.num, st->r_frame_rate.den};
    return info;
}

// The subtitle info has no time fields, so FillStreamTimes is not used and the stream's time base
// is left uncorrected.
TSubtitleStreamInfo TCustomAVProbe::GetSubtitleStreamInfo(int AStreamIndex) {
    TSubtitleStreamInfo info;
    AVStream* st = StreamOfKind(AStreamIndex, AVMEDIA_TYPE_SUBTITLE, "subtitle");
    if (st == nullptr) return info;
    info.Language = MetadataValue(st->metadata, "language");
    info.CodecName = CodecDisplayName(st);
    return info;
}

} // namespace lumavid

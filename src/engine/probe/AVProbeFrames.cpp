// TAVProbe: seeking, decoding single video pictures and copying them into bitmaps.

#include "engine/probe/AVProbe.h"
#include "engine/probe/ProbeState.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/CodecThreads.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"

#include <algorithm>

namespace lumavid {

namespace {

// The pictures a jump decodes in full (and keeps) before the one it shows, so that the steps back
// from there are look-ups; pictures before them are decoded only where others refer to them.
constexpr std::int64_t kFullPicturesBeforeJump = 16;

} // namespace

TAVProbe::TAVProbe() : FDecoder(std::make_unique<TDecoder>()) {}

TAVProbe::~TAVProbe() {
    CloseFile();
}

void TAVProbe::CloseFile() {
    FSeekIndex = -1;
    FStartTime = -1;
    FDecodeIndex = -1;
    FEOF = false;
    ResetPicture();
    FLastPTS = AV_NOPTS_VALUE;
    CloseDecoder();
    FDecoder->RGBContext.Reset();
    // Freed with the file, so that nothing of the libraries is held once they may be unloaded.
    FDecoder->Frame.reset();
    FDecoder->Latest.reset();
    FDecoder->Packet.reset();
    FDecoder->Buffer.reset();
    FDecoder->BufferSize = 0;
    TCustomAVProbe::CloseFile();
}

void TAVProbe::RefreshStreamInfo() {
    TCustomAVProbe::RefreshStreamInfo();
    const AVFormatContext* ctx = FileHandle();
    if (ctx == nullptr) return;
    FSeekIndex = FirstVideoStreamIndex() >= 0 ? FirstVideoStreamIndex() : FirstAudioStreamIndex();
    const std::int64_t start =
        FSeekIndex >= 0 ? ctx->streams[FSeekIndex]->start_time : ctx->start_time;
    FStartTime = start == AV_NOPTS_VALUE ? 0 : start;
}

// ---- State -------------------------------------------------------------------------------------

// A held picture's time becomes the reference of the next step backward (DecodePreviousKeyFrame).
void TAVProbe::ResetPicture() {
    if (FPicture.Ready) FLastPTS = FPicture.PTS;
    FPicture = TFrameInfo{};
    FDecoder->Recent.Clear();
    if (FDecoder->Latest) FF.av_frame_unref(FDecoder->Latest.get());
}

void TAVProbe::CloseDecoder() {
    if (!FDecoder->Codec) return;
    TCodecLockGuard lock;
    FDecoder->Codec.reset();
    FCodecStream = -1;
    FDraining = false;
}

bool TAVProbe::IsStillImage() const {
    return IsStillImageFormat(FormatName());
}

std::int64_t TAVProbe::ReaderPosition() const {
    AVIOContext* pb = FileHandle() != nullptr ? FileHandle()->pb : nullptr;
    return pb != nullptr ? FF.avio_seek(pb, 0, SEEK_CUR) : -1;
}

std::int64_t TAVProbe::Position() {
    if (FileHandle() == nullptr || FileHandle()->pb == nullptr) {
        ReportError(AV_LOG_WARNING, "cannot get position");
        return -1;
    }
    return ReaderPosition();
}

std::int64_t TAVProbe::FrameDuration() const {
    const AVRational rate = FileHandle()->streams[FDecodeIndex]->r_frame_rate;
    const std::int64_t duration =
        rate.num == 0 || rate.den == 0 ? 0 : std::int64_t{1000000} * rate.den / rate.num;
    // Rates above a million frames a second (or negative ones) are nonsense: the default then.
    return duration > 0 ? duration : 40000;
}

bool TAVProbe::CheckSeekable(bool ASeeking) {
    if (FileHandle() == nullptr) {
        ReportError(AV_LOG_WARNING, "file not loaded.");
        return false;
    }
    if (!OwnHandle()) {
        ReportError(AV_LOG_WARNING, "file cannot be seeked, handle is readonly.");
        throw FFmpegException(LastErrMsg());
    }
    if (ASeeking && IsStillImage()) {
        ReportError(AV_LOG_INFO, "\"image2\" format cannot to be seeked.");
        return false;
    }
    return true;
}

// ---- Seeking ------------------------------------------------------------------------------------

bool TAVProbe::Seek(std::int64_t APTS, TSeekFlags ASeekFlags) {
    if (!CheckSeekable(true)) return false;
    AVFormatContext* ctx = FileHandle();
    ReportError(AV_LOG_DEBUG,
                FormatStr("currunt position %lld bytes", static_cast<long long>(ReaderPosition())));
    std::int64_t target = std::max<std::int64_t>(APTS, 0);
    if (!ASeekFlags.Contains(sfByte)) {
        if (FSeekIndex >= 0)
            target = FF.av_rescale_q(target, AV_TIME_BASE_Q, ctx->streams[FSeekIndex]->time_base);
        if (FStartTime > 0) target += FStartTime;
    }
    if (FDecoder->Codec) FF.avcodec_flush_buffers(FDecoder->Codec.get());
    FDraining = false;
    FEOF = false;
    ResetPicture();
    // Demuxers that seek through an index leave the reader where it was: an end reached before
    // must not count as reached by this seek.
    if (ctx->pb != nullptr) ctx->pb->eof_reached = 0;

    int err;
    if (APTS > 0) {
        err = FF.av_seek_frame(ctx, FSeekIndex, target, ASeekFlags.LibraryFlags());
    } else {
        err = FF.av_seek_frame(ctx, FSeekIndex, target, ASeekFlags.With(sfBackward).LibraryFlags());
        if (err < 0)
            err = FF.av_seek_frame(ctx, FSeekIndex, target,
                                   ASeekFlags.Without(sfBackward).LibraryFlags());
    }
    if (err < 0) {
        ReportError(
            AV_LOG_ERROR,
            ASeekFlags.Contains(sfByte)
                ? FormatStr("could not seek to position %lld bytes", static_cast<long long>(APTS))
                : FormatStr("could not seek to position %0.3f seconds", APTS / 1000000.0));
    } else {
        ReportError(AV_LOG_DEBUG, FormatStr("seek to position %lld bytes",
                                            static_cast<long long>(ReaderPosition())));
    }
    if (ctx->pb != nullptr && FF.avio_feof(ctx->pb)) {
        if (err >= 0) ReportError(AV_LOG_INFO, "stream eof reached.");
        FEOF = true;
        return false;
    }
    return err >= 0;
}

// ---- Decoding -----------------------------------------------------------------------------------

bool TAVProbe::SelectDecodeStream(int AStreamIndex) {
    if (!CheckSeekable(false)) return false;
    int index = AStreamIndex;
    if (index == -1) {
        index = FDecodeIndex >= 0 ? FDecodeIndex : FirstVideoStreamIndex();
        if (index < 0) {
            ReportError(AV_LOG_ERROR, "no video stream.");
            return false;
        }
    } else {
        const AVStream* st = ValidStream(index);
        if (st == nullptr) return false;
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
            ReportError(AV_LOG_ERROR, FormatStr("stream #%d is not video stream.", index));
            return false;
        }
    }
    if (index != FDecodeIndex) ResetPicture();
    FDecodeIndex = index;
    return true;
}

bool TAVProbe::OpenStreamDecoder() {
    const AVStream* st = FileHandle()->streams[FDecodeIndex];
    const AVCodecParameters* par = st->codecpar;
    if (par->width == 0 || par->height == 0) {
        ReportError(AV_LOG_ERROR, "frame size of codec is invalid.");
        return false;
    }
    if (FDecoder->Codec && FCodecStream == FDecodeIndex) return true;
    CloseDecoder();
    const AVCodec* decoder = FF.avcodec_find_decoder(par->codec_id);
    if (decoder == nullptr) {
        ReportError(AV_LOG_ERROR, FormatStr("Unsupported codec (id=%d) for input file stream #%d",
                                            static_cast<int>(par->codec_id), FDecodeIndex));
        return false;
    }
    TCodecContextPtr codec(FF.avcodec_alloc_context3(decoder));
    int err = codec ? FF.avcodec_parameters_to_context(codec.get(), par) : AVERROR(ENOMEM);
    if (err >= 0) {
        codec->pkt_timebase = st->time_base;
        // Pictures decoded in parallel make the way from a key frame to a picture shorter.
        codec->thread_count = CodecThreadCount();
        TCodecLockGuard lock;
        err = FF.avcodec_open2(codec.get(), decoder, nullptr);
        if (err < 0) codec.reset();
    }
    if (err < 0) {
        ReportError(AV_LOG_ERROR,
                    FormatStr("Error while opening codec for input file stream #%d", FDecodeIndex));
        return false;
    }
    FDecoder->Codec = std::move(codec);
    FCodecStream = FDecodeIndex;
    FDraining = false;
    return true;
}

bool TAVProbe::Decode(int AStreamIndex) {
    if (!SelectDecodeStream(AStreamIndex)) return false;
    if (FPicture.Ready && IsStillImage()) return true; // a still image has one picture
    std::int64_t position = -1;
    const AVFrame* next = NextPicture(position);
    return next != nullptr && StorePicture(next, position);
}

// The picture after the one held, which is kept but not copied: after steps back the next one
// kept, else the next one the decoder gives. Null at the end of the stream or when nothing can be
// decoded (reported). The picture is valid until the next decode, seek or close.
const AVFrame* TAVProbe::NextPicture(std::int64_t& APosition) {
    if (const TRecentPicture* next = FDecoder->Recent.StepForward()) {
        APosition = next->Position;
        return next->Frame.get();
    }
    if (FEOF) {
        ReportError(AV_LOG_INFO, "stream eof reached.");
        return nullptr;
    }
    if (!OpenStreamDecoder()) return nullptr;
    for (TFramePtr* frame : {&FDecoder->Frame, &FDecoder->Latest})
        if (!*frame) frame->reset(FF.av_frame_alloc());
    if (!FDecoder->Packet) FDecoder->Packet.reset(FF.av_packet_alloc());
    if (!FDecoder->Frame || !FDecoder->Latest || !FDecoder->Packet) {
        ReportError(AV_LOG_ERROR, "memory allocation error occurred");
        return nullptr;
    }
    APosition = ReaderPosition();
    AVFormatContext* ctx = FileHandle();
    for (;;) {
        const int received = FF.avcodec_receive_frame(FDecoder->Codec.get(), FDecoder->Frame.get());
        if (received >= 0) {
            AVFrame* f = FDecoder->Latest.get();
            FF.av_frame_unref(f);
            FF.av_frame_move_ref(f, FDecoder->Frame.get());
            GlobalLogger().Log(
                this, llDebug, "pkt.st_idx=%d, dts=%lld, pts=%lld, flags=%d, pict_type=%d",
                FDecodeIndex, static_cast<long long>(f->pkt_dts), static_cast<long long>(f->pts),
                f->key_frame ? AV_PKT_FLAG_KEY : 0, static_cast<int>(f->pict_type));
            const std::int64_t time = PictureTime(f);
            // Pictures before it may have been skipped: steps back from it cannot be look-ups.
            if (FSkipBefore != AV_NOPTS_VALUE && time != AV_NOPTS_VALUE && time < FSkipBefore)
                FDecoder->Recent.Clear();
            else
                FDecoder->Recent.Add(*f, APosition, time);
            return f;
        }
        // The end of the drained decoder; while draining nothing else can follow.
        if (received == AVERROR_EOF || FDraining) break;
        if (FF.av_read_frame(ctx, FDecoder->Packet.get()) < 0) {
            FDraining = true;
            FF.avcodec_send_packet(FDecoder->Codec.get(), nullptr);
            continue;
        }
        // An empty packet would start draining; a packet the decoder refuses (damaged data) is
        // skipped, the next one may decode.
        if (FDecoder->Packet->stream_index == FDecodeIndex && FDecoder->Packet->size > 0)
            SendPacket(*FDecoder->Packet);
        FF.av_packet_unref(FDecoder->Packet.get());
    }
    ReportError(AV_LOG_INFO, "stream eof reached.");
    FEOF = true;
    return nullptr;
}

// Hands a packet of the decoded stream to the decoder: one shown before FSkipBefore is decoded
// only when other pictures refer to it.
void TAVProbe::SendPacket(const AVPacket& APacket) {
    const std::int64_t time = StreamTime(APacket.pts);
    const bool skip = FSkipBefore != AV_NOPTS_VALUE && time != AV_NOPTS_VALUE && time < FSkipBefore;
    if (skip) FSkippedTo = std::max(FSkippedTo, time);
    FDecoder->Codec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    FF.avcodec_send_packet(FDecoder->Codec.get(), &APacket);
}

// Decodes on to the first picture that starts at or after AReached (a picture without a time
// counts as reached) and holds it. Pictures passed on the way are not copied; those shown before
// ASkipBefore (kNoTimeStamp: none) are decoded only where others refer to them, and not kept, the
// others are kept. When the stream ends first the last picture passed is held and the result is
// false.
bool TAVProbe::DecodeOnTo(std::int64_t AReached, std::int64_t ASkipBefore) {
    FSkipBefore = ASkipBefore;
    FSkippedTo = AV_NOPTS_VALUE;
    const AVFrame* passed = nullptr;
    std::int64_t passedPosition = -1;
    std::int64_t position = -1;
    bool reached = false;
    while (const AVFrame* picture = NextPicture(position)) {
        const std::int64_t time = PictureTime(picture);
        if (time == AV_NOPTS_VALUE || time >= AReached) {
            reached = StorePicture(picture, position);
            passed = nullptr;
            break;
        }
        passed = picture;
        passedPosition = position;
    }
    FSkipBefore = AV_NOPTS_VALUE;
    if (passed != nullptr) StorePicture(passed, passedPosition);
    return reached;
}

// After DecodeOnTo met the end of the stream: whether pictures after the one held were skipped,
// the stream's last picture among them.
bool TAVProbe::LastPictureMayBeSkipped() const {
    return FSkippedTo != AV_NOPTS_VALUE &&
           (!FPicture.Ready || FPicture.PTS == AV_NOPTS_VALUE || FSkippedTo > FPicture.PTS);
}

// A time stamp of the decoded stream in µs from the stream's start (kNoTimeStamp stays).
std::int64_t TAVProbe::StreamTime(std::int64_t ATimeStamp) const {
    if (ATimeStamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    const AVStream* st = FileHandle()->streams[FDecodeIndex];
    if (st->start_time != AV_NOPTS_VALUE) ATimeStamp -= st->start_time;
    return FF.av_rescale_q(ATimeStamp, st->time_base, AV_TIME_BASE_Q);
}

// The picture's time: the decoder's best guess from the packets' presentation and decoding times.
std::int64_t TAVProbe::PictureTime(const AVFrame* AFrame) const {
    return StreamTime(AFrame->best_effort_timestamp);
}

bool TAVProbe::StorePicture(const AVFrame* AFrame, std::int64_t APosition) {
    const auto pixFmt = static_cast<AVPixelFormat>(AFrame->format);
    const int size = FF.av_image_get_buffer_size(pixFmt, AFrame->width, AFrame->height, 1);
    if (size < 0) {
        ReportError(AV_LOG_ERROR, "frame size of codec is invalid.");
        return false;
    }
    if (!GrowAVBuffer(FDecoder->Buffer, FDecoder->BufferSize, size)) {
        ReportError(AV_LOG_ERROR, "memory allocation error occurred");
        return false;
    }
    if (FPicture.Ready) FLastPTS = FPicture.PTS;
    FPicture.PixFmt = pixFmt;
    FPicture.Width = AFrame->width;
    FPicture.Height = AFrame->height;
    FPicture.IsKeyFrame = AFrame->key_frame != 0;
    FPicture.PictureType =
        AFrame->pict_type >= AV_PICTURE_TYPE_I && AFrame->pict_type <= AV_PICTURE_TYPE_BI
            ? static_cast<TPictureType>(AFrame->pict_type)
            : ptUnknown;
    FPicture.PTS = PictureTime(AFrame);
    if (FPicture.PTS != AV_NOPTS_VALUE)
        FF.av_log(nullptr, AV_LOG_DEBUG, "decode PTS: %0.3f\n", FPicture.PTS / 1000000.0);
    FPicture.OriginalDTS = AFrame->pkt_dts;
    FPicture.OriginalPTS = AFrame->pts;
    FPicture.StreamIndex = FDecodeIndex;
    FPicture.Position = APosition;
    FF.av_image_fill_arrays(FPicture.Picture.data, FPicture.Picture.linesize,
                            FDecoder->Buffer.get(), pixFmt, AFrame->width, AFrame->height, 1);
    FF.av_image_copy(FPicture.Picture.data, FPicture.Picture.linesize,
                     const_cast<const std::uint8_t**>(AFrame->data), AFrame->linesize, pixFmt,
                     AFrame->width, AFrame->height);
    FPicture.Buffer = FDecoder->Buffer.get();
    FPicture.Size = size;
    FPicture.Ready = true;
    return true;
}

// ---- Stepping -----------------------------------------------------------------------------------

bool TAVProbe::DecodeNextKeyFrame(int AStreamIndex) {
    if (!SelectDecodeStream(AStreamIndex)) return false;
    const std::int64_t target = FrameDuration() + std::max<std::int64_t>(FPicture.PTS, 0);
    // Seeking forward lands on the next key frame.
    return Seek(target) && Decode(AStreamIndex);
}

bool TAVProbe::DecodePreviousKeyFrame(int AStreamIndex) {
    if (!SelectDecodeStream(AStreamIndex)) return false;
    std::int64_t reference = FPicture.PTS != AV_NOPTS_VALUE ? FPicture.PTS : FLastPTS;
    if (reference == AV_NOPTS_VALUE) {
        const std::int64_t duration = FileHandle()->duration;
        reference = duration != AV_NOPTS_VALUE && duration > 0 ? duration : 0;
    }
    const std::int64_t frameDuration = FrameDuration();
    // Steps back one frame duration more per attempt; after a failed decode (nothing decodable
    // up to the end) the step doubles, so that a damaged tail is passed in few attempts.
    for (std::int64_t g = 1;;) {
        // reference < g x frameDuration, without the product overflowing
        const bool beforeStart = g > reference / frameDuration;
        Seek(reference - g * frameDuration, {sfBackward});
        if (Decode(AStreamIndex)) {
            if (FPicture.PTS < reference || FPicture.PTS <= 0) return true;
            if (beforeStart) break;
            ++g;
        } else {
            // Without the end reached the stream cannot be decoded at all.
            if (beforeStart || !FEOF) break;
            g *= 2;
        }
    }
    ReportError(AV_LOG_ERROR, "Could not seek to the previous key-frame. " + LastErrMsg());
    return false;
}

bool TAVProbe::DecodePreviousFrame(int AStreamIndex) {
    if (!SelectDecodeStream(AStreamIndex)) return false;
    if (const TRecentPicture* previous = FDecoder->Recent.StepBack())
        return StorePicture(previous->Frame.get(), previous->Position);
    std::int64_t current = FPicture.PTS != AV_NOPTS_VALUE ? FPicture.PTS : FLastPTS;
    if (current == AV_NOPTS_VALUE) current = 0;
    const std::int64_t target = current - 2 * FrameDuration();
    if (!DecodePreviousKeyFrame(AStreamIndex)) return false;
    return FPicture.PTS > target ||
           DecodeOnTo(target + 1, target + 1 - kFullPicturesBeforeJump * FrameDuration());
}

bool TAVProbe::DecodeAt(std::int64_t APTS) {
    if (!SelectDecodeStream(-1)) return false;
    if (IsStillImage()) return Decode();
    // At or before the start any picture is reached: the first one.
    const std::int64_t reached = APTS > 0 ? APTS - FrameDuration() / 2 : INT64_MIN;
    std::int64_t skipBefore =
        APTS > 0 ? reached - kFullPicturesBeforeJump * FrameDuration() : AV_NOPTS_VALUE;
    if (APTS > 0 && FPicture.Ready && FPicture.PTS != AV_NOPTS_VALUE) {
        if (reached <= FPicture.PTS) {
            if (const TRecentPicture* kept = FDecoder->Recent.StepBackTo(reached))
                return StorePicture(kept->Frame.get(), kept->Position);
        } else if (FEOF || KeyFrameBeforeIsPassed(APTS)) {
            // The held picture or one after it is the one shown there.
            if (DecodeOnTo(reached, skipBefore) || !LastPictureMayBeSkipped())
                return FPicture.Ready;
            skipBefore = AV_NOPTS_VALUE;
        }
    }
    for (;;) {
        if (!Seek(APTS, {sfBackward}) && !Seek(APTS) && !Seek(APTS, {sfAny})) return false;
        if (DecodeOnTo(reached, skipBefore) || !LastPictureMayBeSkipped()) return FPicture.Ready;
        // The stream ended before APTS, perhaps with pictures skipped: once more in full.
        skipBefore = AV_NOPTS_VALUE;
    }
}

// Whether the key frame a backward seek to APTS lands on, by the index of the stream, is the held
// picture or one before it: decoding on from the held picture then passes fewer pictures.
bool TAVProbe::KeyFrameBeforeIsPassed(std::int64_t APTS) const {
    if (FSeekIndex != FDecodeIndex) return false;
    AVStream* st = FileHandle()->streams[FSeekIndex];
    std::int64_t ts = FF.av_rescale_q(APTS, AV_TIME_BASE_Q, st->time_base);
    if (FStartTime > 0) ts += FStartTime;
    const AVIndexEntry* key =
        FF.avformat_index_get_entry_from_timestamp(st, ts, AVSEEK_FLAG_BACKWARD);
    if (key == nullptr) return false;
    std::int64_t keyTime = key->timestamp;
    if (st->start_time != AV_NOPTS_VALUE) keyTime -= st->start_time;
    return FF.av_rescale_q(keyTime, st->time_base, AV_TIME_BASE_Q) <= FPicture.PTS;
}

// ---- Bitmaps ------------------------------------------------------------------------------------

bool TAVProbe::CopyToBitmap(TBitmap& ABitmap) {
    if (!FPicture.Ready) {
        ReportError(AV_LOG_ERROR, "picture not ready, please decode first");
        return false;
    }
    if (FDecoder->RGBContext.ConvertToBitmap(FPicture.Picture, AVPixelFormat(FPicture.PixFmt),
                                             FPicture.Height, FPicture.Width)) {
        ABitmap = *FDecoder->RGBContext.Bitmap();
        return true;
    }
    const bool fits = FPicture.Width <= TBitmap::kMaxSide && FPicture.Height <= TBitmap::kMaxSide;
    ABitmap.SetSize(fits ? FPicture.Width : 0, fits ? FPicture.Height : 0);
    FF.av_log(nullptr, AV_LOG_ERROR, "convert picture to bitmap failed\n");
    return false;
}

} // namespace lumavid

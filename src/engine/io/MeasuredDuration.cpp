#include "engine/io/MeasuredDuration.h"

#include "engine/io/UnicodeProtocol.h"
#include "engine/runtime/AVResources.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFUtils.h"

#include <algorithm>

namespace lumavid {

namespace {

bool HasMovingPictures(const AVFormatContext* ctx) {
    if (IsStillImageFormat(ctx->iformat->name)) return false;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return true;
    }
    return false;
}

// What the packets read from the start tell: the time they span and the bytes they take.
struct TSample {
    std::int64_t First = AV_NOPTS_VALUE; // µs, the earliest packet start
    std::int64_t End = AV_NOPTS_VALUE;   // µs, the latest packet end
    std::int64_t StartByte = -1;         // where the first packet lies in the file
    std::int64_t EndByte = -1;           // where the furthest packet ends
    std::int64_t PacketBytes = 0;        // the packets' own bytes
    bool ReachedEnd = false;

    void Add(const AVStream* st, const AVPacket& packet) {
        PacketBytes += packet.size;
        if (packet.pos >= 0) {
            if (StartByte < 0) StartByte = packet.pos;
            EndByte = std::max(EndByte, packet.pos + packet.size);
        }
        const std::int64_t ts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (ts == AV_NOPTS_VALUE) return;
        const std::int64_t start = FF.av_rescale_q(ts, st->time_base, AV_TIME_BASE_Q);
        const std::int64_t end = FF.av_rescale_q(ts + std::max<std::int64_t>(packet.duration, 0),
                                                 st->time_base, AV_TIME_BASE_Q);
        First = First == AV_NOPTS_VALUE ? start : std::min(First, start);
        End = End == AV_NOPTS_VALUE ? end : std::max(End, end);
    }
    // The bytes of the file the packets cover (with the container's own where they tell).
    std::int64_t Bytes() const { return StartByte >= 0 ? EndByte - StartByte : PacketBytes; }
    std::int64_t Span() const { return First == AV_NOPTS_VALUE ? 0 : End - First; }
    // The duration of a file of fileSize bytes: what the packets span when they were all of it,
    // else the time its bytes after the first packet take at the rate measured; 0 when the
    // packets tell no time.
    std::int64_t DurationOf(std::int64_t fileSize) const {
        if (Span() <= 0 || Bytes() <= 0) return 0;
        if (ReachedEnd) return Span();
        const std::int64_t rest = fileSize - std::max<std::int64_t>(StartByte, 0);
        return std::int64_t(double(Span()) * double(rest) / double(Bytes()));
    }
};

// Reads the packets of a second opening of the input's file from its start: the input itself is
// left where it is, with the timestamps it would give without this.
TSample ReadSample(const AVFormatContext* input) {
    TSample sample;
    if (input->url == nullptr) return sample;
    TAVIOContextPtr io; // the reader of a "unicode" name; before the context that reads through it
    if (OpenLibraryIO(input->url, AVIO_FLAG_READ, io) < 0) return sample;
    AVFormatContext* raw = FF.avformat_alloc_context();
    if (raw == nullptr) return sample;
    raw->pb = io.get();
    if (FF.avformat_open_input(&raw, input->url, input->iformat, nullptr) < 0) return sample;
    const TInputFormatContextPtr ctx(raw);
    {
        TCodecLockGuard lock;
        if (FF.avformat_find_stream_info(raw, nullptr) < 0) return sample;
    }
    TPacketPtr packet(FF.av_packet_alloc());
    if (!packet) return sample;
    while (sample.Bytes() < kDurationSampleBytes) {
        if (FF.av_read_frame(raw, packet.get()) < 0) {
            sample.ReachedEnd = true;
            break;
        }
        sample.Add(raw->streams[packet->stream_index], *packet);
        FF.av_packet_unref(packet.get());
    }
    return sample;
}

} // namespace

bool MeasureGuessedDuration(AVFormatContext* ctx) {
    if (ctx->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE || ctx->pb == nullptr ||
        !(ctx->pb->seekable & AVIO_SEEKABLE_NORMAL) || !HasMovingPictures(ctx))
        return false;
    const std::int64_t size = FF.avio_size(ctx->pb);
    if (size <= 0) return false;
    const std::int64_t measured = ReadSample(ctx).DurationOf(size);
    if (measured <= 0) return false;
    const std::int64_t guess = ctx->duration;
    if (guess > 0 && measured * 4 <= guess * 5 && measured * 5 >= guess * 4) return false;
    SetMeasuredDuration(ctx, measured);
    return true;
}

void SetMeasuredDuration(AVFormatContext* ctx, long long duration) {
    ctx->duration = duration;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->duration =
            FF.av_rescale_q(duration, AV_TIME_BASE_Q, ctx->streams[i]->time_base);
    if (ctx->pb != nullptr && duration > 0)
        if (const std::int64_t size = FF.avio_size(ctx->pb); size > 0)
            ctx->bit_rate = std::int64_t(double(size) * 8 * AV_TIME_BASE / double(duration));
}

} // namespace lumavid

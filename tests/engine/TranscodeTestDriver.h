#pragma once

// A converter driven through its public calls (open input, options, create output, run) on
// generated clips, and converted files read back packet by packet.

#include "engine/runtime/AVResources.h"
#include "engine/ConverterTestFixture.h"
#include "engine/runtime/FFmpegException.h"
#include "support/MediaFixtures.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace lumavid::test {

// A converted file opened for reading, its streams probed. Raises FFmpegException when it cannot
// be read.
inline TInputFormatContextPtr OpenConverted(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (FF.avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        throw FFmpegException("cannot open " + path);
    TInputFormatContextPtr ctx(raw);
    if (FF.avformat_find_stream_info(raw, nullptr) < 0)
        throw FFmpegException("cannot probe " + path);
    return ctx;
}

// Calls visit(stream, packet) for every packet of an opened file, in file order.
template <typename TVisit> void ForEachPacket(AVFormatContext* ctx, TVisit visit) {
    TPacketPtr pkt(FF.av_packet_alloc());
    while (FF.av_read_frame(ctx, pkt.get()) >= 0) {
        visit(*ctx->streams[pkt->stream_index], *pkt);
        FF.av_packet_unref(pkt.get());
    }
}

// Seconds per tick of a stream's time base.
inline double TickSeconds(const AVStream& st) {
    return double(st.time_base.num) / st.time_base.den;
}

// A packet's presentation time, else its decoding time, in ticks; no value when it has neither.
inline int64_t PacketTime(const AVPacket& pkt) {
    return pkt.pts != AV_NOPTS_VALUE ? pkt.pts : pkt.dts;
}

// One stream of a file as its packets show it (seconds).
struct TStreamSpan {
    int Type = AVMEDIA_TYPE_UNKNOWN;
    std::string Codec;
    double Start = std::numeric_limits<double>::max(); // smallest pts
    double End = 0;                                    // largest pts + duration
    int Packets = 0;
    int KeyPackets = 0;
};

// Raises FFmpegException when the file cannot be read.
inline std::vector<TStreamSpan> ReadStreamSpans(const std::string& path) {
    const TInputFormatContextPtr ctx = OpenConverted(path);
    std::vector<TStreamSpan> spans(ctx->nb_streams);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        spans[i].Type = ctx->streams[i]->codecpar->codec_type;
        spans[i].Codec = FF.avcodec_get_name(ctx->streams[i]->codecpar->codec_id);
    }
    ForEachPacket(ctx.get(), [&](const AVStream& st, const AVPacket& pkt) {
        TStreamSpan& span = spans[static_cast<size_t>(st.index)];
        const double tb = TickSeconds(st);
        const int64_t at = PacketTime(pkt);
        if (at != AV_NOPTS_VALUE) {
            span.Start = std::min(span.Start, at * tb);
            double duration = pkt.duration * tb;
            const AVRational rate = st.avg_frame_rate;
            if (duration == 0 && span.Type == AVMEDIA_TYPE_VIDEO && rate.num > 0)
                duration = double(rate.den) / rate.num; // containers that store no durations
            span.End = std::max(span.End, at * tb + duration);
        }
        ++span.Packets;
        if (pkt.flags & AV_PKT_FLAG_KEY) ++span.KeyPackets;
    });
    return spans;
}

// The first video stream as its decoded pictures show it (best-effort times, from 0 on):
// containers that carry a time only on some packets (MPEG program streams) are measured right.
// Raises FFmpegException when the file cannot be read; an empty span when it holds no video.
inline TStreamSpan ReadVideoFrameSpan(const std::string& path) {
    const TInputFormatContextPtr ctx = OpenConverted(path);
    AVFormatContext* raw = ctx.get();
    TStreamSpan span;
    const AVCodec* decoder = nullptr;
    const int index = FF.av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0) return span;
    const AVStream* st = raw->streams[index];
    span.Type = AVMEDIA_TYPE_VIDEO;
    span.Codec = FF.avcodec_get_name(st->codecpar->codec_id);
    TCodecContextPtr dec(FF.avcodec_alloc_context3(decoder));
    if (!dec || FF.avcodec_parameters_to_context(dec.get(), st->codecpar) < 0 ||
        FF.avcodec_open2(dec.get(), decoder, nullptr) < 0)
        throw FFmpegException("cannot decode " + path);
    const double tb = TickSeconds(*st);
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    const double frame = rate.num > 0 ? double(rate.den) / rate.num : 0;
    TFramePtr picture(FF.av_frame_alloc());
    // Pictures come in display order: one without a time (the last of a program stream often
    // is) follows the one before it.
    double previous = -1;
    const auto receive = [&] {
        while (FF.avcodec_receive_frame(dec.get(), picture.get()) >= 0) {
            const int64_t best = picture->best_effort_timestamp;
            const double at = best != AV_NOPTS_VALUE ? best * tb
                              : previous >= 0        ? previous + frame
                                                     : -1;
            if (at >= 0) {
                span.Start = std::min(span.Start, at);
                span.End = std::max(span.End, at + frame);
                previous = at;
            }
            ++span.Packets;
            if (picture->key_frame) ++span.KeyPackets;
            FF.av_frame_unref(picture.get());
        }
    };
    ForEachPacket(raw, [&](const AVStream& from, const AVPacket& packet) {
        if (from.index != index) return;
        FF.avcodec_send_packet(dec.get(), &packet);
        receive();
    });
    FF.avcodec_send_packet(dec.get(), nullptr);
    receive();
    return span;
}

// The payload of the first packet of the first stream of a kind (a raw picture for rawvideo).
inline std::vector<uint8_t> FirstPacket(const std::string& path, int type) {
    std::vector<uint8_t> first;
    bool found = false;
    ForEachPacket(OpenConverted(path).get(), [&](const AVStream& st, const AVPacket& pkt) {
        if (found || st.codecpar->codec_type != type) return;
        first.assign(pkt.data, pkt.data + pkt.size);
        found = true;
    });
    return first;
}

inline const TStreamSpan* FindSpan(const std::vector<TStreamSpan>& spans, int type) {
    for (const TStreamSpan& span : spans)
        if (span.Type == type) return &span;
    return nullptr;
}

using TOptionList = std::vector<std::pair<std::string, std::string>>;

class TranscodeTest : public ConverterTest {
protected:
    std::string MakeInput(const std::string& name, const TMediaSpec& spec = {}) {
        const std::string path = Dir.File(name);
        MakeMediaFile(path, spec);
        return path;
    }

    // Opens the input, applies the output options and creates the output.
    void Prepare(const std::string& in, const std::string& out, const TOptionList& options) {
        ASSERT_TRUE(C.OpenInputFile(in)) << C.LastErrMsg();
        for (const auto& [name, value] : options)
            C.ParseOption(name, value);
        ASSERT_GE(C.OpenOutputFile(out, false), 1) << C.LastErrMsg();
    }

    // Prepare, run and release; true when the run reached its end.
    bool Convert(const std::string& in, const std::string& out, const TOptionList& options = {}) {
        Prepare(in, out, options);
        C.Transcode();
        C.FreeConversionState();
        return C.Finished();
    }

    TTempFolder Dir;
};

} // namespace lumavid::test

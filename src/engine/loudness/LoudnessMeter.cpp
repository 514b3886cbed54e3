/*
 * Measures one audio stream by decoding it and running the frames through FFmpeg's ebur128 filter,
 * which writes its running figures into frame metadata. Packets go from the demuxer to the decoder
 * to the filter graph, and TMeterReading picks the figures off the frames that come out. At the
 * end the decoder is flushed before the graph, since frames the decoder still holds have to pass
 * through the meter too.
 */
#include "engine/loudness/LoudnessMeter.h"

#include "engine/loudness/AudioFilterGraph.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/StreamDecoder.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace lumavid {

namespace {

constexpr double kNoLevel = -std::numeric_limits<double>::infinity();

// The meter's figures ride on the frames it passes on: the integrated loudness so far (LUFS) and
// the highest true peak so far (linear, all channels).
class TMeterReading {
public:
    // The integrated figure is a running value, so the newest replaces the one before, while the
    // peak keeps its maximum. A frame without an entry leaves the earlier figure as it was.
    void Take(const AVFrame& frame) {
        if (const AVDictionaryEntry* e = FF.av_dict_get(frame.metadata, "lavfi.r128.I", nullptr, 0))
            FIntegrated = std::strtod(e->value, nullptr);
        if (const AVDictionaryEntry* e =
                FF.av_dict_get(frame.metadata, "lavfi.r128.true_peak", nullptr, 0))
            FPeak = std::max(FPeak, std::strtod(e->value, nullptr));
    }
    TLoudnessMeasure Measure() const {
        // The meter reports its floor (-70 LUFS) when every block fell under the silence gate.
        const double integrated = FIntegrated <= kSilentLoudness ? kNoLevel : FIntegrated;
        // Converts the linear peak to decibels: 1.0 gives 0 dB, 0.5 about -6.02 dB. A peak still
        // at 0 is reported as kNoLevel.
        return {integrated, FPeak > 0 ? 20 * std::log10(FPeak) : kNoLevel};
    }

private:
    double FIntegrated = kNoLevel;
    double FPeak = 0;
};

} // namespace

TLoudnessMeasure MeasureLoudness(AVFormatContext* input, int streamIndex, const AVCodec* forced,
                                 const std::function<bool()>& stopped) {
    if (streamIndex < 0 || unsigned(streamIndex) >= input->nb_streams)
        throw FFmpegException("No audio stream to measure");
    // This changes the caller's context, and the discard settings stay in place after the return.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream& stream = *input->streams[streamIndex];
    const TStreamDecoder decoder(*stream.codecpar, stream.time_base, forced,
                                 "the audio to measure");
    AVCodecContext* codec = decoder.Context();

    TAudioFilterGraph meter("ebur128=peak=true:metadata=1", stream.time_base);
    TMeterReading reading;
    const TPacketPtr packet(FF.av_packet_alloc());
    const TFramePtr decoded(FF.av_frame_alloc());
    const TFramePtr measured(FF.av_frame_alloc());
    if (!packet || !decoded || !measured) throw FFmpegException("Out of memory measuring loudness");
    auto drain = [&] {
        while (FF.avcodec_receive_frame(codec, decoded.get()) >= 0) {
            meter.Send(decoded.get());
            FF.av_frame_unref(decoded.get());
            while (meter.Receive(measured.get()))
                reading.Take(*measured);
        }
    };
    while (!(stopped && stopped()) && FF.av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            FF.avcodec_send_packet(codec, packet.get()); // a damaged packet is skipped
            drain();
        }
        FF.av_packet_unref(packet.get());
    }
    // A null packet makes the decoder give up the frames it still holds; this also runs after an
    // early stop.
    FF.avcodec_send_packet(codec, nullptr);
    drain();
    meter.Send(nullptr);
    while (meter.Receive(measured.get()))
        reading.Take(*measured);
    return reading.Measure();
}

} // namespace lumavid

#include "engine/loudness/LoudnessMeter.h"

#include "engine/loudness/AudioFilterGraph.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"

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
        return {integrated, FPeak > 0 ? 20 * std::log10(FPeak) : kNoLevel};
    }

private:
    double FIntegrated = kNoLevel;
    double FPeak = 0;
};

TCodecContextPtr OpenDecoder(const AVStream& stream, const AVCodec* decoder) {
    if (decoder == nullptr) decoder = FF.avcodec_find_decoder(stream.codecpar->codec_id);
    if (decoder == nullptr) throw FFmpegException("No decoder for the audio to measure");
    TCodecContextPtr codec(FF.avcodec_alloc_context3(decoder));
    int code =
        codec ? FF.avcodec_parameters_to_context(codec.get(), stream.codecpar) : AVERROR(ENOMEM);
    if (code >= 0) {
        codec->pkt_timebase = stream.time_base;
        TCodecLockGuard lock;
        code = FF.avcodec_open2(codec.get(), decoder, nullptr);
    }
    if (code < 0)
        throw FFmpegException("Cannot open the decoder of the audio to measure: " +
                              AVErrorText(code));
    return codec;
}

} // namespace

TLoudnessMeasure MeasureLoudness(AVFormatContext* input, int streamIndex, const AVCodec* decoder,
                                 const std::function<bool()>& stopped) {
    if (streamIndex < 0 || unsigned(streamIndex) >= input->nb_streams)
        throw FFmpegException("No audio stream to measure");
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    TCodecContextPtr codec = OpenDecoder(*input->streams[streamIndex], decoder);
    // Decoders are closed under the codec lock.
    struct TCloseUnderLock {
        TCodecContextPtr& Codec;
        ~TCloseUnderLock() {
            TCodecLockGuard lock;
            Codec.reset();
        }
    } close{codec};

    TAudioFilterGraph meter("ebur128=peak=true:metadata=1", input->streams[streamIndex]->time_base);
    TMeterReading reading;
    const TPacketPtr packet(FF.av_packet_alloc());
    const TFramePtr decoded(FF.av_frame_alloc());
    const TFramePtr measured(FF.av_frame_alloc());
    if (!packet || !decoded || !measured) throw FFmpegException("Out of memory measuring loudness");
    auto drain = [&] {
        while (FF.avcodec_receive_frame(codec.get(), decoded.get()) >= 0) {
            meter.Send(decoded.get());
            FF.av_frame_unref(decoded.get());
            while (meter.Receive(measured.get()))
                reading.Take(*measured);
        }
    };
    while (!(stopped && stopped()) && FF.av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex) {
            FF.avcodec_send_packet(codec.get(), packet.get()); // a damaged packet is skipped
            drain();
        }
        FF.av_packet_unref(packet.get());
    }
    FF.avcodec_send_packet(codec.get(), nullptr);
    drain();
    meter.Send(nullptr);
    while (meter.Receive(measured.get()))
        reading.Take(*measured);
    return reading.Measure();
}

} // namespace lumavid

// The subtitle output path: one decoded subtitle into one packet (two for DVB subtitles, the
// second at the end of the display time).

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <cstring>

namespace lumavid {

namespace {

constexpr int kSubtitleBufferSize = 1048576;
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

} // namespace

void TTranscode::EncodeSubtitle(TAVOutputStream& ost, TAVInputStream& ist, int64_t pts,
                                AVSubtitle* sub) {
    if (pts == AV_NOPTS_VALUE) {
        if (S.Fexit_on_error) throw FFmpegException("Subtitle packets must have a pts");
        GlobalLogger().Log(&C, llError, "Subtitle packets must have a pts");
        return;
    }
    if (FSubtitleBuffer.empty()) FSubtitleBuffer.resize(kSubtitleBufferSize);
    const bool dvb = ost.enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
    const int count = dvb ? 2 : 1;
    // The second DVB packet clears the screen: it is encoded without the pictures.
    const unsigned rects = sub->num_rects;
    for (int i = 0; i < count; ++i) {
        sub->num_rects = i == 0 ? rects : 0;
        sub->pts = FF.av_rescale_q(pts, ist.st->time_base, kMicroseconds) +
                   int64_t(sub->start_display_time) * 1000;
        sub->end_display_time -= sub->start_display_time;
        sub->start_display_time = 0;
        const int size =
            FF.avcodec_encode_subtitle(ost.enc, FSubtitleBuffer.data(), kSubtitleBufferSize, sub);
        sub->num_rects = rects; // the caller frees them
        if (size < 0) throw FFmpegException("Subtitle encoding failed");
        AVPacket* pkt = FOutPacket.get();
        if (FF.av_new_packet(pkt, size) < 0) throw FFmpegException("Subtitle encoding failed");
        std::memcpy(pkt->data, FSubtitleBuffer.data(), static_cast<size_t>(size));
        pkt->stream_index = ost.st->index;
        pkt->pts = FF.av_rescale_q(sub->pts, kMicroseconds, ost.st->time_base);
        if (dvb)
            pkt->pts += FF.av_rescale_q(
                90 * int64_t(i == 0 ? sub->start_display_time : sub->end_display_time),
                AVRational{1, 90000}, ost.st->time_base);
        else // a text keeps its display time in the packet's duration
            pkt->duration =
                FF.av_rescale_q(sub->end_display_time, AVRational{1, 1000}, ost.st->time_base);
        pkt->dts = pkt->pts;
        WritePacket(ost, pkt);
        FF.av_packet_unref(pkt);
    }
    // The stream's position (for the choice of input and the recording time) is the end of the
    // last subtitle, in the encoder's time base.
    ost.sync_opts = FF.av_rescale_q(sub->pts + int64_t(sub->end_display_time) * 1000, kMicroseconds,
                                    ost.enc->time_base);
}

} // namespace lumavid

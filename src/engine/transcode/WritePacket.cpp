// Encoded and copied packets on their way into the container: the encoder's output, the
// bitstream filters of the output stream, and the interleaved write.

#include "engine/runtime/EncoderShutdown.h"
#include "engine/runtime/FFUtils.h"
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumavid {

// Gives "what: error text" and appends the captured message in parentheses when there is one.
std::string MuxerErrorText(const std::string& what, int code, const TLibraryErrorCapture& reason) {
    std::string text = what + ": " + AVErrorText(code);
    if (!reason.LastError().empty()) text += " (" + reason.LastError() + ")";
    return text;
}

// Builds the chain once; a stream that already has filters returns at once. par starts at the
// stream's own parameters and moves on to each filter's output, so every filter is set up for what
// the one before it delivers. The last output goes back into the stream, so that the container
// describes the packets as they are after filtering.
void TTranscode::InitBitstreamFilters(TAVOutputStream& ost) {
    const TOutputStreamSetup& setup = C.Foutput_files[static_cast<size_t>(ost.file_index)]
                                          ->streams[static_cast<size_t>(ost.index)];
    if (setup.bitstream_filters.empty() || !ost.bsfs.empty()) return;
    const AVCodecParameters* par = ost.st->codecpar;
    for (const std::string& item : setup.bitstream_filters) {
        AVBSFContext* raw = nullptr;
        if (FF.av_bsf_list_parse_str(item.c_str(), &raw) < 0 || raw == nullptr)
            throw FFmpegException("Unknown bitstream filter " + item);
        TBSFContextPtr bsf(raw);
        // The input parameters and time base must be in place before av_bsf_init, which works out
        // par_out from them.
        if (const int ret = FF.avcodec_parameters_copy(bsf->par_in, par); ret < 0)
            throw FFmpegException("Cannot hand the stream parameters to bitstream filter " + item +
                                  ": " + AVErrorText(ret));
        bsf->time_base_in = ost.st->time_base;
        if (const int ret = FF.av_bsf_init(bsf.get()); ret < 0)
            throw FFmpegException("Error initializing bitstream filter " + item + ": " +
                                  AVErrorText(ret));
        // Still valid after the move below: ost.bsfs takes over the pointer, and the filter
        // context itself stays where it is.
        par = bsf->par_out;
        ost.bsfs.push_back(std::move(bsf));
    }
    if (const int ret = FF.avcodec_parameters_copy(ost.st->codecpar, par); ret < 0)
        throw FFmpegException("Cannot set the filtered stream parameters: " + AVErrorText(ret));
}

// The quality and picture type the encoder attached to a packet.
void TTranscode::TakeQualityStats(TAVOutputStream& ost, const AVPacket* pkt) {
    size_t size = 0;
    const uint8_t* stats = FF.av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size);
    if (stats == nullptr || size < 5) return;
    int32_t quality = 0;
    std::memcpy(&quality, stats, sizeof quality);
    ost.quality = static_cast<float>(quality);
    ost.pict_type = FF.av_get_picture_type_char(static_cast<AVPictureType>(stats[4]));
    const size_t errors = std::min<size_t>(stats[5], 3);
    for (size_t i = 0; i < errors && 8 + (i + 1) * 8 <= size; ++i)
        std::memcpy(&ost.last_error[i], stats + 8 + i * 8, 8);
}

// Sends one frame, or null to drain the encoder, and writes every packet that is then ready.
// Encoders buffer, so one frame may yield no packet or several. Returns the bytes produced,
// counted before the bitstream filters.
int TTranscode::EncodeAndWrite(TAVOutputStream& ost, AVFrame* frame) {
    AVCodecContext* enc = ost.enc;
    const bool audio = enc->codec_type == AVMEDIA_TYPE_AUDIO;
    const char* failure = audio ? "Audio encoding failed" : "Video encoding failed";
    if (frame == nullptr && VideoEncoderIsIdle(enc)) return 0; // nothing to drain
    int ret = FF.avcodec_send_frame(enc, frame);
    if (ret == AVERROR_EOF && frame == nullptr)
        return 0; // drained before (a shared encoder in join mode)
    if (ret < 0) throw FFmpegException(failure);
    int written = 0;
    AVPacket* pkt = FOutPacket.get();
    for (;;) {
        // Only draining is limited in time; packets still inside the encoder at that point are not
        // written.
        if (frame == nullptr && DrainTimeOver()) break;
        ret = FF.avcodec_receive_packet(enc, pkt);
        // Neither is a failure: EAGAIN means the encoder wants another frame, EOF that it is
        // drained.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
        if (ret < 0) throw FFmpegException(failure);
        TakeQualityStats(ost, pkt);
        WritePassStats(ost);
        // The size is taken before WritePacket, which leaves the packet empty.
        written += pkt->size;
        (audio ? S.Faudio_size : S.Fvideo_size) += pkt->size;
        pkt->stream_index = ost.st->index;
        // From encoder ticks to stream ticks: with time bases 1/25 and 1/90000, a pts of 3 becomes
        // 10800.
        FF.av_packet_rescale_ts(pkt, enc->time_base, ost.st->time_base);
        WritePacket(ost, pkt);
    }
    // Some encoders hand over the statistics of a first pass only as they are drained, with no
    // packet (libvpx).
    if (frame == nullptr) WritePassStats(ost);
    return written;
}

void TTranscode::WritePassStats(TAVOutputStream& ost) {
    const char* stats = ost.enc->stats_out;
    if (!ost.logfile || stats == nullptr || ost.last_stats == stats) return;
    std::fputs(stats, ost.logfile.get());
    ost.last_stats = stats;
}

// Passes pkt through the stream's bitstream filters from firstFilter on and writes what comes
// out. A filter that fails leaves the packet as it was (or ends the run with exit_on_error).
void TTranscode::WritePacket(TAVOutputStream& ost, AVPacket* pkt, size_t firstFilter) {
    // The loop moves on only past a filter that failed. Once a filter accepts the packet, its
    // output continues by recursion from i + 1 and this call returns. With two filters, a packet
    // that the first splits in two makes two calls with firstFilter 1, and each result of the
    // second reaches WriteToFile.
    for (size_t i = firstFilter; i < ost.bsfs.size(); ++i) {
        AVBSFContext* bsf = ost.bsfs[i].get();
        // A filter takes over the reference it is sent, so it gets a clone; pkt stays whole and
        // can go on unfiltered if the send fails.
        const TPacketPtr copy(FF.av_packet_clone(pkt));
        int ret = copy ? FF.av_bsf_send_packet(bsf, copy.get()) : AVERROR(ENOMEM);
        if (ret < 0) {
            const std::string text = OpenErrorText(
                FormatStr("%s failed for stream %d, codec %s", bsf->filter->name, pkt->stream_index,
                          ost.encoding_needed ? ost.enc->codec->name : "copy"),
                ret);
            if (S.Fexit_on_error) throw FFmpegException(text);
            GlobalLogger().Log(&C, llError, text);
            continue;
        }
        FF.av_packet_unref(pkt);
        TPacketPtr out(FF.av_packet_alloc());
        // No output is normal too, as a filter may hold a packet back until it has seen more.
        while (out && FF.av_bsf_receive_packet(bsf, out.get()) >= 0)
            WritePacket(ost, out.get(), i + 1);
        return;
    }
    WriteToFile(ost, pkt);
}

void TTranscode::WriteToFile(TAVOutputStream& ost, AVPacket* pkt) {
    pkt->stream_index = ost.st->index;
    const int64_t at = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (at != AV_NOPTS_VALUE) {
        // The end of the packet in seconds: pts 90000 with duration 45000 at 1/90000 gives 1.5.
        // The maximum is kept because pts need not rise from packet to packet when frames are
        // reordered. This comes before the write, which takes over the packet's reference and
        // blanks its fields.
        const AVRational tb = ost.st->time_base;
        const double end = double(at + pkt->duration) * tb.num / tb.den;
        ost.copy_time = std::max(ost.copy_time, end);
    }
    const TLibraryErrorCapture reason;
    const int ret = FF.av_interleaved_write_frame(ost.oc, pkt);
    if (ret < 0) throw FFmpegException(MuxerErrorText("av_interleaved_write_frame()", ret, reason));
    ++FPacketsWritten;
    ++ost.packets_written;
}

} // namespace lumavid

// The packet loop: choosing the input to read, reading and correcting packets, decoding them and
// serving the output streams, join mode, and the closing sequence.

#include "engine/converter/FFmpeg.h"
#include "engine/io/UnicodeProtocol.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace lumavid {

namespace {

constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

// µs the closing sequence of a stopped run leaves its decoders and encoders to give what they
// still hold.
constexpr int64_t kStopDrainTime = 500000;

double Q2D(AVRational q) {
    return q.den != 0 ? double(q.num) / double(q.den) : 0.0;
}

// Unreferences the packet when the iteration ends, whichever way.
struct TPacketUnref {
    AVPacket* pkt;
    ~TPacketUnref() { FF.av_packet_unref(pkt); }
};

// Frees a decoded subtitle, also when encoding it fails.
struct TSubtitleFree {
    AVSubtitle* sub;
    ~TSubtitleFree() { FF.avsubtitle_free(sub); }
};

} // namespace

// A stop request counts until the closing sequence of a run that read all its input: that output
// is complete, and its flush runs to the end.
bool TTranscode::Broken() const {
    return C.FBroken && !FFlushing;
}

// Position reached by an output stream, in seconds: what was handed to its encoder, or for
// stream copy the end of the last packet written.
double TTranscode::OutputTime(const TAVOutputStream& ost) const {
    if (!ost.encoding_needed) return ost.copy_time;
    if (ost.enc->codec_type == AVMEDIA_TYPE_AUDIO)
        return ost.enc->sample_rate > 0 ? double(ost.sync_opts) / ost.enc->sample_rate : 0;
    return double(ost.sync_opts) * Q2D(ost.enc->time_base);
}

// The closing sequence of a stopped run has used up its time for draining.
bool TTranscode::DrainTimeOver() const {
    return FDrainDeadline != 0 && FF.av_gettime() > FDrainDeadline;
}

// The recording time in seconds; infinity without a limit.
static double RecordingLimit(const TOptionState& s) {
    return s.Frecording_time == NoRecordingLimit ? std::numeric_limits<double>::infinity()
                                                 : double(s.Frecording_time) / AV_TIME_BASE;
}

// Output file 0 has been written past the size limit (0: none).
static bool SizeLimitPassed(const AVFormatContext* oc, int64_t limit) {
    return limit != 0 && oc->pb != nullptr && FF.avio_seek(oc->pb, 0, SEEK_CUR) > limit;
}

// The stream has reached the recording time, or output file 0 the size limit.
bool TTranscode::PastLimits(const TAVOutputStream& ost) const {
    return OutputTime(ost) >= RecordingLimit(S) ||
           SizeLimitPassed(C.Foutput_files[0]->ctx.get(), S.Flimit_filesize);
}

static bool FrameLimitReached(const TAVOutputStream& ost, const TOptionState& s) {
    const int kind = ost.enc->codec_type;
    return kind >= 0 && kind < static_cast<int>(s.Fmax_frames.size()) &&
           ost.frame_number >= s.Fmax_frames[static_cast<size_t>(kind)];
}

int TTranscode::ChooseInputFile(double& smallestOut, double& largestOut, int& currentFile) {
    smallestOut = 1e100;
    largestOut = 0;
    if (C.FJoinMode) {
        const size_t first = static_cast<size_t>(currentFile) * FGroupSize;
        for (size_t n = first; n < first + FGroupSize && n < Fost_table.size(); ++n) {
            const double t = OutputTime(Fost_table[n]);
            smallestOut = std::min(smallestOut, t);
            largestOut = std::max(largestOut, t);
            if (FrameLimitReached(Fost_table[n], S)) return -1;
        }
        return currentFile;
    }
    int file = -1;
    double smallestIn = 1e100;
    for (const TAVOutputStream& ost : Fost_table) {
        const TAVInputStream& ist = Fist_table[static_cast<size_t>(ost.source_index)];
        const int f = ist.file_index;
        if (FNoPacket[static_cast<size_t>(f)]) continue;
        const double t = OutputTime(ost);
        if (!Finput_files[static_cast<size_t>(f)].eof_reached) {
            if (double(ist.pts) < smallestIn) {
                smallestIn = double(ist.pts);
                if (S.Finput_sync) file = f;
            }
            if (t < smallestOut) {
                smallestOut = t;
                if (!S.Finput_sync) file = f;
            }
            largestOut = std::max(largestOut, t);
        }
        if (FrameLimitReached(ost, S)) return -1;
    }
    currentFile = file;
    return file;
}

bool TTranscode::PacketLoop() {
    TPacketPtr pkt(FF.av_packet_alloc());
    FOutPacket.reset(FF.av_packet_alloc());
    if (!pkt || !FOutPacket) throw FFmpegException("av_mallocz fail");
    const double recordingTime = RecordingLimit(S);
    int current = C.FJoinMode ? 0 : -1;
    for (;;) {
        if (Broken()) return false;
        if (C.FEvents.PauseGate) C.FEvents.PauseGate();
        double smallestOut = 0, largestOut = 0;
        const int file = ChooseInputFile(smallestOut, largestOut, current);
        if (file < 0) {
            if (C.FJoinMode || FNoPacketCount == 0) break;
            FNoPacket.fill(false);
            FNoPacketCount = 0;
            FF.av_usleep(10000);
            continue;
        }
        if ((C.FMaxRecordingTime ? largestOut : smallestOut) >= recordingTime) break;
        if (SizeLimitPassed(C.Foutput_files[0]->ctx.get(), S.Flimit_filesize)) break;

        AVFormatContext* ic = C.Finput_files[static_cast<size_t>(file)].ctx.get();
        const int ret = FF.av_read_frame(ic, pkt.get());
        if (ret == AVERROR(EAGAIN)) {
            FNoPacket[static_cast<size_t>(file)] = true;
            ++FNoPacketCount;
            continue;
        }
        if (ret < 0) {
            Finput_files[static_cast<size_t>(file)].eof_reached = true;
            if (C.FJoinMode) {
                if (EndOfJoinedFile(file, current)) break;
                continue;
            }
            if (S.Fopt_shortest) {
                // The other inputs end here too, also with what their decoders still hold.
                FShortestFile = file;
                FShortestEnd = 0;
                for (const TAVOutputStream& ost : Fost_table)
                    if (Fist_table[static_cast<size_t>(ost.source_index)].file_index == file)
                        FShortestEnd = std::max(FShortestEnd, OutputTime(ost));
                break;
            }
            continue;
        }
        TPacketUnref unref{pkt.get()};
        FNoPacket.fill(false);
        FNoPacketCount = 0;
        if (S.Fdo_pkt_dump)
            FF.av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, pkt.get(), S.Fdo_hex_dump,
                                ic->streams[pkt->stream_index]);
        const TAVInputFile& input = Finput_files[static_cast<size_t>(file)];
        if (pkt->stream_index < input.nb_streams) {
            TAVInputStream& ist =
                Fist_table[static_cast<size_t>(input.ist_index + pkt->stream_index)];
            if (!ist.discard) {
                CorrectTimestamps(pkt.get(), ist);
                if (ProcessInputPacket(ist, pkt.get()) < 0) {
                    const std::string text =
                        FormatStr("Error while decoding stream #%d.%d (%s)", ist.file_index,
                                  ist.index, KindName(ist.st->codecpar->codec_type));
                    if (S.Fexit_on_error) throw FFmpegException(text);
                    if (S.Fverbose >= 0) GlobalLogger().Log(&C, llVerbose, text);
                    continue;
                }
            }
        }
        const int64_t now = FF.av_gettime();
        if (now - FLastReportTime > C.ReportInterval) {
            FLastReportTime = now;
            ReportProgress(false, current);
        }
    }
    return true;
}

void TTranscode::CorrectTimestamps(AVPacket* pkt, TAVInputStream& ist) {
    const size_t f = static_cast<size_t>(ist.file_index);
    int64_t& offset = C.Finput_files[f].ts_offset;
    const AVRational tb = ist.st->time_base;
    const int64_t shift = FF.av_rescale_q(offset, kMicroseconds, tb);
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += shift;
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += shift;
    const double scale = ist.index < MAX_STREAMS && f < MAX_FILES
                             ? S.Finput_files_ts_scale[f][static_cast<size_t>(ist.index)]
                             : 0.0;
    if (scale != 0) {
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = std::llround(double(pkt->pts) * scale);
        if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = std::llround(double(pkt->dts) * scale);
    }
    const AVFormatContext* ic = C.Finput_files[f].ctx.get();
    if (pkt->dts == AV_NOPTS_VALUE || ist.next_pts == AV_NOPTS_VALUE ||
        !(ic->iformat->flags & AVFMT_TS_DISCONT) || S.Fcopy_ts)
        return;
    const int64_t pktDts = FF.av_rescale_q(pkt->dts, tb, kMicroseconds);
    const int64_t delta = pktDts - ist.next_pts;
    if (std::llabs(delta) > int64_t(S.Fdts_delta_threshold * AV_TIME_BASE) ||
        pktDts + 1 < ist.pts) {
        offset -= delta;
        Finput_files[f].discontinuity_shift -= delta;
        if (S.Fverbose >= 3)
            GlobalLogger().Log(&C, llVerbose, "timestamp discontinuity %lld, new offset= %lld",
                               static_cast<long long>(delta), static_cast<long long>(offset));
        const int64_t back = FF.av_rescale_q(delta, kMicroseconds, tb);
        pkt->dts -= back;
        if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= back;
    }
}

// Input file k ended in join mode: drain its decoders (the encoders only after the last file),
// carry the counters over to the next group and shift the next file's time stamps by the end of
// this one. True when the loop ends.
bool TTranscode::EndOfJoinedFile(int k, int& currentFile) {
    const bool last = k + 1 >= static_cast<int>(Finput_files.size());
    for (TAVInputStream& ist : Fist_table) {
        if (ist.file_index != k || !ist.decoding_needed) continue;
        ProcessInputPacket(ist, nullptr, last);
        ist.decoder_flushed = true;
    }
    // The last group keeps counting in the progress figures: its counters are the output's.
    if (last) return true;
    const size_t groupStart = static_cast<size_t>(k) * FGroupSize;
    double endTime = 0;
    for (size_t n = groupStart; n < groupStart + FGroupSize && n < Fost_table.size(); ++n) {
        TAVOutputStream& ost = Fost_table[n];
        endTime = std::max(endTime, OutputTime(ost));
        ost.show_fps = false;
        if (n + FGroupSize < Fost_table.size()) {
            TAVOutputStream& next = Fost_table[n + FGroupSize];
            next.sync_opts = ost.sync_opts;
            next.frame_number = ost.frame_number;
            next.copy_time = ost.copy_time;
            // The encoders stay open across files: samples waiting for a frame carry on.
            next.fifo = std::move(ost.fifo);
            next.audio_next_pts = ost.audio_next_pts;
        }
    }
    C.Finput_files[static_cast<size_t>(k) + 1].ts_offset += std::llround(endTime * AV_TIME_BASE);
    currentFile = k + 1;
    return false;
}

// The decoded data's position: the frame's own time when it has one, else the prediction.
static void UpdateClock(TAVInputStream& ist, const AVFrame* frame) {
    const AVRational tb = ist.st->time_base;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        ist.pts = FF.av_rescale_q(frame->best_effort_timestamp, tb, kMicroseconds);
    else if (ist.next_pts != AV_NOPTS_VALUE)
        ist.pts = ist.next_pts;
    int64_t duration = 0;
    if (ist.dec->codec_type == AVMEDIA_TYPE_AUDIO) {
        if (frame->sample_rate > 0)
            duration = int64_t(frame->nb_samples) * AV_TIME_BASE / frame->sample_rate;
    } else if (frame->pkt_duration > 0) {
        duration = FF.av_rescale_q(frame->pkt_duration, tb, kMicroseconds);
    } else {
        const AVRational rate =
            ist.dec->framerate.num > 0 ? ist.dec->framerate : ist.st->avg_frame_rate;
        if (rate.num > 0)
            duration = FF.av_rescale_q(1, AVRational{rate.den, rate.num}, kMicroseconds);
    }
    ist.next_pts = ist.pts + duration;
}

int TTranscode::ProcessInputPacket(TAVInputStream& ist, const AVPacket* pkt, bool drainEncoders) {
    if (ist.next_pts == AV_NOPTS_VALUE) ist.next_pts = ist.pts;
    if (pkt != nullptr && pkt->dts != AV_NOPTS_VALUE)
        ist.next_pts = ist.pts = FF.av_rescale_q(pkt->dts, ist.st->time_base, kMicroseconds);
    const AVMediaType type = ist.st->codecpar->codec_type;
    if (ist.decoding_needed) {
        if (type == AVMEDIA_TYPE_SUBTITLE)
            ProcessSubtitle(ist, pkt);
        else if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) {
            // At the end of input a failing decoder still leaves its encoders to drain.
            if (DecodePacket(ist, pkt) < 0 && pkt != nullptr) return -1;
        } else
            return -1;
    } else if (pkt != nullptr) {
        const AVCodecParameters* par = ist.st->codecpar;
        if (type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 && par->frame_size > 0)
            ist.next_pts += int64_t(par->frame_size) * AV_TIME_BASE / par->sample_rate;
        else if (pkt->duration > 0)
            ist.next_pts += FF.av_rescale_q(pkt->duration, ist.st->time_base, kMicroseconds);
        EmulateRate(ist);
    }
    if (pkt != nullptr && (S.Fstart_time == 0 || ist.pts >= S.Fstart_time))
        for (TAVOutputStream& ost : Fost_table)
            if (!ost.encoding_needed && &Fist_table[static_cast<size_t>(ost.source_index)] == &ist)
                CopyPacket(ost, ist, pkt);
    if (pkt == nullptr && drainEncoders) DrainEncoders(ist);
    return 0;
}

// Sends the packet (null: end of input) and handles every frame the decoder gives back. While
// draining, a frame that fails to decode does not end the draining: threaded decoders report the
// errors of earlier packets there and still hold later pictures.
int TTranscode::DecodePacket(TAVInputStream& ist, const AVPacket* pkt) {
    constexpr int kMaxDrainErrors = 64; // a decoder that keeps failing is given up
    int ret = FF.avcodec_send_packet(ist.dec, pkt);
    if (ret < 0 && ret != AVERROR_EOF && ret != AVERROR(EAGAIN)) {
        ++C.FDecodeErrors;
        if (pkt != nullptr) return -1;
    }
    int frames = 0;
    int result = 0;
    for (int errors = 0;;) {
        if (pkt == nullptr && DrainTimeOver()) break;
        ret = FF.avcodec_receive_frame(ist.dec, ist.frame.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) break;
        if (ret < 0) {
            result = -1;
            ++C.FDecodeErrors;
            if (pkt != nullptr || ++errors >= kMaxDrainErrors) break;
            continue;
        }
        if (++frames == 2 && pkt != nullptr && ist.dec->codec_type == AVMEDIA_TYPE_AUDIO &&
            ((!ist.showed_multi_packet_warning && S.Fverbose > 0) || S.Fverbose > 1)) {
            GlobalLogger().Log(&C, llError, "Multiple frames in a packet from stream %d",
                               pkt->stream_index);
            ist.showed_multi_packet_warning = true;
        }
        ProcessDecodedFrame(ist, pkt);
        FF.av_frame_unref(ist.frame.get());
    }
    if (pkt == nullptr && ist.input_video_filter != nullptr) {
        // End of input also ends the filter graph: take what it still holds.
        if (FF.av_buffersrc_add_frame_flags(ist.input_video_filter, nullptr, 0) >= 0)
            ServeFilteredPictures(ist);
    }
    if (pkt == nullptr && ist.audio_gain) {
        ist.audio_gain->Send(nullptr);
        ServeGainedAudio(ist);
    }
    return result;
}

// An input opened at a start inside it was sought to the key picture before that start: the
// pictures from there up to the start are decoded but belong before the output. The picture
// within half its own time of the start is the output's first.
bool TTranscode::BeforeSoughtStart(const TAVInputStream& ist) const {
    if (C.Finput_files[static_cast<size_t>(ist.file_index)].recipe.seekTo == AV_NOPTS_VALUE)
        return false;
    const int64_t shown = ist.pts - S.Fstart_time; // µs from the output's start
    const int64_t lasts = std::max<int64_t>(ist.next_pts - ist.pts, 0);
    return shown < -lasts / 2 || (lasts == 0 && shown < 0);
}

void TTranscode::ProcessDecodedFrame(TAVInputStream& ist, const AVPacket* pkt) {
    AVFrame* frame = ist.frame.get();
    UpdateClock(ist, frame);
    const bool video = ist.dec->codec_type == AVMEDIA_TYPE_VIDEO;
    if (video) {
        ist.quality = static_cast<float>(frame->quality);
        PreprocessVideoFrame(ist, frame);
    } else if (S.Faudio_volume != 256 && !ist.audio_gain) {
        ApplyVolume(frame); // a loudness gain, measured on the input as it is, replaces it
    }
    EmulateRate(ist);
    if (S.Fstart_time != 0 && ist.pts < S.Fstart_time) return;
    if (video && BeforeSoughtStart(ist)) return;
    if (!video && ist.audio_gain) {
        frame->pts = ist.pts;
        ist.audio_gain->Send(frame);
        ServeGainedAudio(ist);
        return;
    }
    if (video && ist.input_video_filter != nullptr) {
        frame->pts = ist.pts;
        frame->sample_aspect_ratio = ist.dec->sample_aspect_ratio;
        if (FF.av_buffersrc_add_frame_flags(ist.input_video_filter, frame,
                                            AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return;
        ServeFilteredPictures(ist);
        return;
    }
    ServeOutputs(ist, frame, pkt);
}

// Every picture the filter graph has ready goes to the outputs, at the time it carries.
void TTranscode::ServeFilteredPictures(TAVInputStream& ist) {
    AVFrame* picture = ist.filtered.get();
    const AVRational tb = FF.av_buffersink_get_time_base(ist.out_video_filter);
    while (FF.av_buffersink_get_frame(ist.out_video_filter, picture) >= 0) {
        if (picture->pts != AV_NOPTS_VALUE)
            ist.pts = FF.av_rescale_q(picture->pts, tb, kMicroseconds);
        ServeOutputs(ist, picture, nullptr);
        FF.av_frame_unref(picture);
    }
}

// Every gained audio frame ready goes to the outputs.
void TTranscode::ServeGainedAudio(TAVInputStream& ist) {
    AVFrame* gained = ist.filtered.get();
    while (ist.audio_gain->Receive(gained)) {
        ServeOutputs(ist, gained, nullptr);
        FF.av_frame_unref(gained);
    }
}

// Past a limit the outputs take nothing more: decoders that hold pictures back (frame threads)
// would otherwise let the streams read meanwhile, or the pictures drained at the end, run past
// the recording time or the size limit by that delay.
void TTranscode::ServeOutputs(TAVInputStream& ist, AVFrame* frame, const AVPacket*) {
    if (SizeLimitPassed(C.Foutput_files[0]->ctx.get(), S.Flimit_filesize)) return;
    const double recordingTime = RecordingLimit(S);
    for (TAVOutputStream& ost : Fost_table) {
        if (!ost.encoding_needed || &Fist_table[static_cast<size_t>(ost.source_index)] != &ist)
            continue;
        if (OutputTime(ost) >= recordingTime) continue; // this stream reached the limit
        if (FShortestFile >= 0 && ist.file_index != FShortestFile &&
            OutputTime(ost) >= FShortestEnd)
            continue; // past the end of the shortest input
        switch (ost.enc->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            EncodeAudio(ost, ist, frame);
            break;
        case AVMEDIA_TYPE_VIDEO: {
            const int size = EncodeVideoFrame(ost, ist, frame);
            if (S.Fvstats_filename && size > 0) WriteVideoStats(ost, size);
            break;
        }
        case AVMEDIA_TYPE_SUBTITLE:
            break; // served by ProcessSubtitle
        default:
            throw FFmpegException("invalid codec_type");
        }
    }
}

void TTranscode::ProcessSubtitle(TAVInputStream& ist, const AVPacket* pkt) {
    if (pkt == nullptr) return;
    AVSubtitle sub{};
    int got = 0;
    const TPacketPtr copy(FF.av_packet_clone(pkt));
    const int ret = copy ? FF.avcodec_decode_subtitle2(ist.dec, &sub, &got, copy.get()) : -1;
    if (ret < 0 || !got) return;
    const TSubtitleFree release{&sub};
    if (S.Fstart_time == 0 || ist.pts >= S.Fstart_time)
        for (TAVOutputStream& ost : Fost_table)
            if (ost.encoding_needed && &Fist_table[static_cast<size_t>(ost.source_index)] == &ist)
                EncodeSubtitle(ost, ist, pkt->pts, &sub);
}

void TTranscode::CopyPacket(TAVOutputStream& ost, TAVInputStream& ist, const AVPacket* pkt) {
    if (ost.frame_number == 0 && !(pkt->flags & AV_PKT_FLAG_KEY) && !S.Fcopy_initial_nonkeyframes)
        return;
    const AVMediaType type = ist.st->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO)
        S.Faudio_size += pkt->size;
    else if (type == AVMEDIA_TYPE_VIDEO) {
        S.Fvideo_size += pkt->size;
        ++ost.sync_opts;
    }
    AVPacket* out = FOutPacket.get();
    if (const int ret = FF.av_packet_ref(out, pkt); ret < 0)
        throw FFmpegException("Cannot copy a packet: " + AVErrorText(ret));
    const AVRational itb = ist.st->time_base;
    const AVRational otb = ost.st->time_base;
    const int64_t start = FF.av_rescale_q(S.Fstart_time, kMicroseconds, otb);
    out->stream_index = ost.st->index;
    out->pts =
        pkt->pts != AV_NOPTS_VALUE ? FF.av_rescale_q(pkt->pts, itb, otb) - start : AV_NOPTS_VALUE;
    out->dts = (pkt->dts != AV_NOPTS_VALUE ? FF.av_rescale_q(pkt->dts, itb, otb)
                                           : FF.av_rescale_q(ist.pts, kMicroseconds, otb)) -
               start;
    out->duration = FF.av_rescale_q(pkt->duration, itb, otb);
    WritePacket(ost, out);
    ++ost.frame_number;
}

// A stopped run drains only the encoders that have written nothing yet, so that the output has
// each of its streams; the others end at once.
void TTranscode::DrainEncoders(TAVInputStream& ist) {
    for (TAVOutputStream& ost : Fost_table) {
        if (!ost.encoding_needed || &Fist_table[static_cast<size_t>(ost.source_index)] != &ist)
            continue;
        if (FDrainDeadline != 0 && ost.packets_written > 0) continue;
        if (ost.enc->codec_type == AVMEDIA_TYPE_AUDIO)
            EncodeAudioFrames(ost, true);
        else if (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO)
            EncodeAndWrite(ost, nullptr);
    }
}

void TTranscode::EmulateRate(const TAVInputStream& ist) const {
    if (!S.Frate_emu) return;
    const int64_t ahead = ist.pts - (FF.av_gettime() - ist.start);
    if (ahead > 1000) FF.av_usleep(static_cast<unsigned>(ahead / 1000 * 1000));
}

// Scales every sample by Faudio_volume / 256, limited to the format's range.
void TTranscode::ApplyVolume(AVFrame* frame) const {
    if (FF.av_frame_make_writable(frame) < 0) return;
    const int vol = S.Faudio_volume;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = FF.av_sample_fmt_is_planar(format);
    const int channels = frame->ch_layout.nb_channels;
    const int planes = planar ? channels : 1;
    const int count = frame->nb_samples * (planar ? 1 : channels);
    for (int p = 0; p < planes; ++p) {
        uint8_t* data = frame->extended_data[p];
        switch (FF.av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            for (int i = 0; i < count; ++i)
                data[i] = static_cast<uint8_t>(
                    std::clamp((((data[i] - 128) * vol + 128) >> 8) + 128, 0, 255));
            break;
        case AV_SAMPLE_FMT_S16: {
            auto* s = reinterpret_cast<int16_t*>(data);
            for (int i = 0; i < count; ++i)
                s[i] = static_cast<int16_t>(std::clamp((s[i] * vol + 128) >> 8, -32768, 32767));
            break;
        }
        case AV_SAMPLE_FMT_S32: {
            auto* s = reinterpret_cast<int32_t*>(data);
            for (int i = 0; i < count; ++i)
                s[i] = static_cast<int32_t>(
                    std::clamp<int64_t>((int64_t(s[i]) * vol + 128) >> 8, INT32_MIN, INT32_MAX));
            break;
        }
        case AV_SAMPLE_FMT_FLT: {
            auto* s = reinterpret_cast<float*>(data);
            for (int i = 0; i < count; ++i)
                s[i] = std::clamp(s[i] * vol / 256.0f, -1.0f, 1.0f);
            break;
        }
        case AV_SAMPLE_FMT_DBL: {
            auto* s = reinterpret_cast<double*>(data);
            for (int i = 0; i < count; ++i)
                s[i] = std::clamp(s[i] * vol / 256.0, -1.0, 1.0);
            break;
        }
        default:
            break;
        }
    }
}

// The closing sequence drains the decoders and encoders. A stopped run gives them kStopDrainTime,
// and drains only the encoders that have written nothing (DrainEncoders): an encoder with a long
// look-ahead would hold the stop for seconds while it encodes what it holds. The output keeps
// what was written by then.
void TTranscode::CloseRun(bool complete) {
    FFlushing = complete;
    if (!complete) FDrainDeadline = FF.av_gettime() + kStopDrainTime;
    for (TAVInputStream& ist : Fist_table)
        if (ist.decoding_needed && !ist.decoder_flushed) ProcessInputPacket(ist, nullptr);
    if (FPacketsWritten == 0) {
        // Nothing to give a final name to: the header alone is no conversion.
        C.FDiscardOutputs = true;
        if (complete) // a stop before anything was written discards it silently
            throw FFmpegException("no stream could be decoded from " +
                                  FromLibraryFileName(C.Finput_files[0].ctx->url));
    }
    const size_t count = C.FJoinMode ? 1 : C.Foutput_files.size();
    for (size_t i = 0; i < count; ++i) {
        const TLibraryErrorCapture reason;
        const int ret = FF.av_write_trailer(C.Foutput_files[i]->ctx.get());
        if (ret < 0) throw FFmpegException(MuxerErrorText("av_write_trailer()", ret, reason));
    }
    ReportProgress(true, -1);
    for (TAVOutputStream& ost : Fost_table)
        if (ost.encoding_needed) {
            FF.av_freep(&ost.enc->stats_in);
            C.FEncoderList.Close(ost.enc);
        }
    for (TAVInputStream& ist : Fist_table)
        if (ist.decoding_needed) C.FDecoderList.Close(ist.dec);
    C.FFinished = complete;
}

} // namespace lumavid

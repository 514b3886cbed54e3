// The audio output path: conversion to the encoder's sample format, rate and channels, clock
// sync by dropping samples, inserting silence or stretching, and framing at the encoder's frame
// size.

#include "engine/runtime/FFUtils.h"
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <algorithm>
#include <cmath>

namespace lumavid {

namespace {

// The frame's layout, or the default one for its channel count when it names none.
void InputLayout(const AVFrame* frame, AVChannelLayout& layout) {
    if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        FF.av_channel_layout_copy(&layout, &frame->ch_layout);
    else
        FF.av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
}

} // namespace

// A resampler for the frame's format, rate and layout into the encoder's, made on the first audio
// and again whenever the input's parameters change.
void TTranscode::MakeResampler(TAVOutputStream& ost, const AVFrame* frame) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    AVChannelLayout layout{};
    InputLayout(frame, layout);
    if (ost.resample && format == ost.resample_in_fmt &&
        frame->sample_rate == ost.resample_in_rate &&
        FF.av_channel_layout_compare(&layout, &ost.resample_in_layout) == 0) {
        FF.av_channel_layout_uninit(&layout);
        return;
    }
    const AVCodecContext* enc = ost.enc;
    SwrContext* swr = nullptr;
    int ret = FF.swr_alloc_set_opts2(&swr, &ost.enc->ch_layout, enc->sample_fmt, enc->sample_rate,
                                     &layout, format, frame->sample_rate, 0, nullptr);
    TSwrContextPtr resampler(swr);
    if (ret >= 0) {
        FF.av_opt_set_int(swr, "filter_size", 16, 0);
        FF.av_opt_set_int(swr, "phase_shift", 10, 0);
        FF.av_opt_set_int(swr, "linear_interp", 0, 0);
        FF.av_opt_set(swr, "cutoff", "0.8", 0);
        ret = FF.swr_init(swr);
    }
    const int inChannels = layout.nb_channels;
    FF.av_channel_layout_uninit(&ost.resample_in_layout);
    ost.resample_in_layout = layout; // takes over the layout's allocation
    if (ret < 0) {
        ost.resample.reset();
        if (inChannels == enc->ch_layout.nb_channels && frame->sample_rate == enc->sample_rate) {
            const char* from = FF.av_get_sample_fmt_name(format);
            const char* to = FF.av_get_sample_fmt_name(enc->sample_fmt);
            throw FFmpegException(FormatStr("Cannot convert %s sample format to %s sample format",
                                            from ? from : "none", to ? to : "none"));
        }
        throw FFmpegException(
            FormatStr("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", inChannels,
                      frame->sample_rate, enc->ch_layout.nb_channels, enc->sample_rate));
    }
    ost.resample = std::move(resampler);
    ost.resample_in_fmt = format;
    ost.resample_in_rate = frame->sample_rate;
}

// Drift correction of audio sync method 1 and above. skip becomes the number of input samples to
// drop from the start of the frame; false when the whole frame is dropped.
bool TTranscode::SyncAudio(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame* frame,
                           int& skip) {
    const AVCodecContext* enc = ost.enc;
    const double syncIpts = double(ost.sync_ist->pts - S.Fstart_time) / AV_TIME_BASE;
    const int64_t queued = FF.av_audio_fifo_size(ost.fifo.get()) +
                           FF.swr_get_delay(ost.resample.get(), enc->sample_rate);
    const double delta = syncIpts * enc->sample_rate - double(ost.sync_opts) - double(queued);
    const double idelta = delta * frame->sample_rate / enc->sample_rate;
    int64_t samples = static_cast<int64_t>(idelta);
    // The clock counts whole microseconds, which cannot express every sample position: a drift
    // within half a microsecond of the 50-sample tolerance counts as the tolerance itself.
    if (std::fabs(delta) <= 50 + enc->sample_rate / 2e6) return true;
    if (ist.is_start || std::fabs(delta) > S.Faudio_drift_threshold * enc->sample_rate) {
        if (samples < 0) { // the output is ahead: drop input samples
            samples = std::max<int64_t>(samples, -frame->nb_samples);
            if (S.Fverbose > 2)
                GlobalLogger().Log(&C, llVerbose, "discarding %d audio samples",
                                   static_cast<int>(static_cast<int64_t>(-delta)));
            if (-samples == frame->nb_samples) return false;
            ist.is_start = false;
            skip = static_cast<int>(-samples);
        } else { // the output is behind: silence first
            ist.is_start = false;
            FF.swr_inject_silence(ost.resample.get(), static_cast<int>(samples));
            if (S.Fverbose > 2)
                GlobalLogger().Log(&C, llVerbose, "adding %d audio samples of silence",
                                   static_cast<int>(static_cast<int64_t>(delta)));
        }
    } else if (S.Faudio_sync_method > 1) {
        const int method = S.Faudio_sync_method;
        const int comp = std::clamp(static_cast<int>(delta), -method, method);
        if (S.Fverbose > 2)
            GlobalLogger().Log(&C, llVerbose,
                               "compensating audio timestamp drift:%f compensation:%d in:%d", delta,
                               comp, enc->sample_rate);
        FF.swr_set_compensation(ost.resample.get(), comp, enc->sample_rate);
    }
    return true;
}

// Without sync correction the samples pass as they come, gaps in the timestamps included, except
// those the timestamps leave no room for: a stream whose timestamps advance slower than its
// samples would otherwise run on past where the input puts its end. The first audio sets how far
// the output may be ahead of the input clock; samples that put it further ahead than the drift
// threshold are dropped. A distance of more than kMaxSyncGap seconds is a jump of the
// timestamps, not drift: it becomes the new reference. skip and the result as for SyncAudio.
bool TTranscode::DropSamplesAhead(TAVOutputStream& ost, const AVFrame* frame, double syncIpts,
                                  int64_t queued, int& skip) {
    const double rate = ost.enc->sample_rate;
    const double ahead = double(ost.audio_next_pts + queued) - syncIpts * rate;
    if (!ost.audio_clock_set || std::fabs(ahead - ost.audio_clock_base) > kMaxSyncGap * rate) {
        ost.audio_clock_set = true;
        ost.audio_clock_base = ahead;
        return true;
    }
    const double excess = ahead - ost.audio_clock_base;
    if (excess <= S.Faudio_drift_threshold * rate) return true;
    const int64_t drop = std::min<int64_t>(
        static_cast<int64_t>(excess * frame->sample_rate / rate), frame->nb_samples);
    if (S.Fverbose > 2)
        GlobalLogger().Log(&C, llVerbose, "discarding %d audio samples", static_cast<int>(drop));
    if (drop == frame->nb_samples) return false;
    skip = static_cast<int>(drop);
    return true;
}

void TTranscode::EncodeAudio(TAVOutputStream& ost, TAVInputStream& ist, const AVFrame* frame) {
    const AVCodecContext* enc = ost.enc;
    MakeResampler(ost, frame);
    int skip = 0;
    if (S.Faudio_sync_method != 0) {
        if (!SyncAudio(ost, ist, frame, skip)) return;
    } else {
        const double syncIpts = double(ost.sync_ist->pts - S.Fstart_time) / AV_TIME_BASE;
        const int64_t queued = FF.av_audio_fifo_size(ost.fifo.get()) +
                               FF.swr_get_delay(ost.resample.get(), enc->sample_rate);
        ost.sync_opts = std::llrint(syncIpts * enc->sample_rate) - queued;
        const bool sought =
            C.Finput_files[static_cast<size_t>(ist.file_index)].recipe.seekTo != AV_NOPTS_VALUE;
        if (sought && syncIpts < 0) {
            // A start inside the input seeks to the key frame before it: the sound before the
            // start is cut, so that it neither lengthens the output nor runs ahead of the
            // pictures. The output clock is taken from the first sound after the start.
            const int64_t early = std::llround(-syncIpts * frame->sample_rate);
            if (early >= frame->nb_samples) return;
            skip = static_cast<int>(early);
        } else if (!DropSamplesAhead(ost, frame, syncIpts, queued, skip)) {
            return;
        }
    }

    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = FF.av_sample_fmt_is_planar(format);
    const int bytes = FF.av_get_bytes_per_sample(format);
    std::vector<const uint8_t*> in(static_cast<size_t>(planar ? channels : 1));
    for (size_t c = 0; c < in.size(); ++c)
        in[c] = frame->extended_data[c] + size_t(skip) * bytes * (planar ? 1 : channels);
    const int inCount = frame->nb_samples - skip;

    const int capacity = FF.swr_get_out_samples(ost.resample.get(), inCount);
    AVFrame* out = ost.audio_frame.get();
    if (out->nb_samples < capacity || out->format != enc->sample_fmt) {
        FF.av_frame_unref(out);
        out->format = enc->sample_fmt;
        out->nb_samples = std::max(capacity, 1024);
        if (FF.av_channel_layout_copy(&out->ch_layout, &enc->ch_layout) < 0 ||
            FF.av_frame_get_buffer(out, 0) < 0)
            throw FFmpegException("Out of memory in do_audio_out");
    }
    const int converted =
        FF.swr_convert(ost.resample.get(), out->extended_data, out->nb_samples, in.data(), inCount);
    if (converted < 0) {
        if (S.Fexit_on_error) throw FFmpegException("av_audio_convert() failed");
        GlobalLogger().Log(&C, llError, "av_audio_convert() failed");
        return;
    }
    if (converted > 0 &&
        FF.av_audio_fifo_write(ost.fifo.get(), reinterpret_cast<void**>(out->extended_data),
                               converted) < converted)
        throw FFmpegException("av_fifo_realloc2() failed");
    EncodeAudioFrames(ost, false);
}

// Encodes the samples waiting in the FIFO: whole encoder frames (everything for encoders that take
// any count); with flush also the rest, then drains the encoder.
void TTranscode::EncodeAudioFrames(TAVOutputStream& ost, bool flush) {
    AVCodecContext* enc = ost.enc;
    AVAudioFifo* fifo = ost.fifo.get();
    const int frameSize = enc->frame_size;
    const bool anySize =
        frameSize <= 1 || (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    const bool shortLast = enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    while (fifo != nullptr) {
        const int available = FF.av_audio_fifo_size(fifo);
        int count = 0;
        if (anySize || available >= frameSize)
            count = anySize ? available : frameSize;
        else if (flush)
            count = available;
        if (count <= 0) break;
        TFramePtr frame(FF.av_frame_alloc());
        if (!frame) throw FFmpegException("Out of memory in do_audio_out");
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        frame->nb_samples = anySize || count == frameSize || shortLast ? count : frameSize;
        if (FF.av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 ||
            FF.av_frame_get_buffer(frame.get(), 0) < 0)
            throw FFmpegException("Out of memory in do_audio_out");
        FF.av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->extended_data), count);
        if (count < frame->nb_samples) // an encoder that takes only whole frames
            FF.av_samples_set_silence(frame->extended_data, count, frame->nb_samples - count,
                                      enc->ch_layout.nb_channels, enc->sample_fmt);
        // The output clock follows its own sample count: drift shows in sync_opts, and sync
        // methods above 0 correct it in the samples themselves.
        frame->pts = ost.audio_next_pts;
        ost.audio_next_pts += count;
        EncodeAndWrite(ost, frame.get());
        ost.sync_opts += count;
    }
    if (flush) EncodeAndWrite(ost, nullptr);
}

} // namespace lumavid

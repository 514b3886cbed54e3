// The audio path: SDL's audio device pulls samples through a callback on SDL's audio thread,
// which decodes the audio packets, converts them to the device's signed 16-bit format and, when
// another clock leads, corrects the drift. The callback never waits: without data it plays
// silence.

#include "engine/runtime/FFmpegLogger.h"
#include "preview/pipeline/Playback.h"

#include <algorithm>
#include <cstring>

namespace lumavid {

namespace {

constexpr int DeviceSamples = 1024;
constexpr int SilenceBytes = 1024;
constexpr int MaxVolume = SDL_MIX_MAXVOLUME;

} // namespace

bool TPlayback::OpenAudioDevice(std::string& error) {
    // The audio brings up the library's event handling, which would otherwise take over SIGINT
    // and SIGTERM: the program must still end on them.
    FF.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (FF.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = FF.SDL_GetError();
        return false;
    }
    const AVCodecContext* codec = FAudio.Codec.get();
    SDL_AudioSpec wanted{}, obtained{};
    wanted.freq = codec->sample_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = std::uint8_t(codec->ch_layout.nb_channels == 1 ? 1 : 2);
    wanted.samples = DeviceSamples;
    wanted.callback = &TPlayback::AudioCallback;
    wanted.userdata = this;
    FAudioDevice =
        FF.SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (FAudioDevice == 0 || obtained.freq <= 0) {
        error = FF.SDL_GetError();
        if (FAudioDevice != 0) FF.SDL_CloseAudioDevice(FAudioDevice);
        FAudioDevice = 0;
        FF.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    FDeviceRate = obtained.freq;
    FDeviceChannels = obtained.channels;
    FAudioFrame.reset(FF.av_frame_alloc());
    FDrift.emplace(FDeviceRate);
    return true;
}

void TPlayback::AudioCallback(void* opaque, std::uint8_t* stream, int len) {
    static_cast<TPlayback*>(opaque)->FillAudio(stream, len);
}

void TPlayback::FillAudio(std::uint8_t* stream, int len) {
    const double callbackTime = Now();
    const bool waitingForPicture =
        FVideo.Open() && !FPictureShown && callbackTime < FAudioHoldUntil;
    if (FAbort || FPaused || waitingForPicture) {
        std::memset(stream, 0, std::size_t(len));
        return;
    }
    const int bytesPerSecond = FDeviceRate * 2 * FDeviceChannels;
    const auto* played = reinterpret_cast<const std::int16_t*>(stream);
    const int playedCount = len / 2;
    bool clockSet = false;
    while (len > 0) {
        if (FAudioBufIndex >= int(FAudioBuf.size())) {
            const int decoded = DecodeAudioFrame();
            FAudioBufEmpty = decoded < 0;
            if (decoded < 0) FAudioBuf.assign(SilenceBytes, 0);
            FAudioBufIndex = 0;
        }
        const int left = int(FAudioBuf.size()) - FAudioBufIndex;
        if (!clockSet && !FAudioBufEmpty) {
            // The first sample handed over now: its time is the audio clock.
            std::lock_guard lock(FClockLock);
            FAudioClock.Set(FAudioPts - double(left) / bytesPerSecond, callbackTime, FAudioSerial);
            clockSet = true;
        }
        const int n = std::min(len, left);
        const std::uint8_t* src = FAudioBuf.data() + FAudioBufIndex;
        if (!FVideo.Open()) FWaveform.Record(reinterpret_cast<const std::int16_t*>(src), n / 2);
        if (FSettings.Mute || FSettings.AudioVolume <= 0)
            std::memset(stream, 0, std::size_t(n));
        else if (FSettings.AudioVolume >= MaxVolume)
            std::memcpy(stream, src, std::size_t(n));
        else {
            std::memset(stream, 0, std::size_t(n));
            FF.SDL_MixAudioFormat(stream, src, AUDIO_S16SYS, std::uint32_t(n),
                                  FSettings.AudioVolume);
        }
        stream += n;
        len -= n;
        FAudioBufIndex += n;
    }
    FEvents.OnAudioPlayed(played, playedCount);
}

// The next decoded frame into FAudioBuf: its size in bytes, or -1 when nothing can be decoded
// now (paused, aborted, no packet queued, or the stream has ended).
int TPlayback::DecodeAudioFrame() {
    AVCodecContext* codec = FAudio.Codec.get();
    const double timeBase = av_q2d(FAudio.Stream->time_base);
    for (;;) {
        const int r = FF.avcodec_receive_frame(codec, FAudioFrame.get());
        if (r >= 0) {
            AVFrame& frame = *FAudioFrame;
            if (frame.pts != AV_NOPTS_VALUE) FAudioPts = double(frame.pts) * timeBase;
            if (frame.sample_rate > 0) FAudioPts += double(frame.nb_samples) / frame.sample_rate;
            const int bytes = ConvertAudioFrame(frame);
            FF.av_frame_unref(&frame);
            if (bytes > 0) return SynchronizeAudio(bytes);
            continue;
        }
        if (r == AVERROR_EOF) FAudioDrainedSerial = FAudioSerial;
        if (FPaused || FAbort) return -1;
        TQueuedPacket item;
        if (FAudio.Queue.Get(item, false) != TQueueGet::Item) return -1;
        if (item.Flush) {
            FF.avcodec_flush_buffers(codec);
            FAudioSerial = item.Serial;
            FDrift->Reset();
            continue;
        }
        const int sent = FF.avcodec_send_packet(codec, item.Packet.get());
        if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN))
            GlobalLogger().Log(this, llInfo, "avcodec_decode_audio2() failed");
    }
}

// Converts into the device's format; the number of bytes, or -1 (logged) when it cannot.
int TPlayback::ConvertAudioFrame(const AVFrame& frame) {
    const AVChannelLayout& layout =
        frame.ch_layout.nb_channels > 0 ? frame.ch_layout : FAudio.Codec->ch_layout;
    if (!FResampler || frame.format != FResamplerFormat || frame.sample_rate != FResamplerRate ||
        FF.av_channel_layout_compare(&layout, &FResamplerLayout) != 0) {
        FResampler.reset();
        AVChannelLayout out{};
        FF.av_channel_layout_default(&out, FDeviceChannels);
        SwrContext* swr = nullptr;
        FF.swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, FDeviceRate,
                               const_cast<AVChannelLayout*>(&layout), AVSampleFormat(frame.format),
                               frame.sample_rate, 0, nullptr);
        TSwrContextPtr resampler(swr);
        if (!resampler || FF.swr_init(resampler.get()) < 0) {
            const char* name = FF.av_get_sample_fmt_name(AVSampleFormat(frame.format));
            GlobalLogger().Log(this, llError, "Cannot convert %s sample format to %s sample format",
                               name ? name : "?", "s16");
            return -1;
        }
        FResampler = std::move(resampler);
        FResamplerFormat = frame.format;
        FResamplerRate = frame.sample_rate;
        FF.av_channel_layout_uninit(&FResamplerLayout);
        FF.av_channel_layout_copy(&FResamplerLayout, &layout);
    }
    const int capacity = FF.swr_get_out_samples(FResampler.get(), frame.nb_samples);
    if (capacity <= 0) return -1;
    const int frameBytes = 2 * FDeviceChannels;
    FAudioBuf.resize(std::size_t(capacity) * frameBytes);
    std::uint8_t* out = FAudioBuf.data();
    const int n =
        FF.swr_convert(FResampler.get(), &out, capacity,
                       const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    if (n < 0) {
        GlobalLogger().Log(this, llError, "av_audio_convert() failed");
        return -1;
    }
    FAudioBuf.resize(std::size_t(n) * frameBytes);
    return n * frameBytes;
}

// When the audio follows another clock: drops the end of the buffer or repeats its last sample
// frame so that the averaged drift shrinks. The new size in bytes.
int TPlayback::SynchronizeAudio(int bytes) {
    if (FSyncType == AV_SYNC_AUDIO_MASTER) return bytes;
    double diff;
    {
        std::lock_guard lock(FClockLock);
        const double now = Now();
        const std::optional<double> master = MasterClockLocked(now);
        if (!master || !FAudioClock.ValidFor(FSerial)) return bytes;
        diff = FAudioClock.Get(now) - *master;
    }
    const int frameBytes = 2 * FDeviceChannels;
    const int samples = bytes / frameBytes;
    const int wanted = FDrift->WantedSamples(samples, diff);
    if (wanted == samples || samples == 0) return bytes;
    std::vector<std::uint8_t> last(FAudioBuf.end() - frameBytes, FAudioBuf.end());
    FAudioBuf.resize(std::size_t(wanted) * frameBytes);
    for (int i = samples; i < wanted; ++i)
        std::copy(last.begin(), last.end(), FAudioBuf.begin() + std::ptrdiff_t(i) * frameBytes);
    return wanted * frameBytes;
}

} // namespace lumavid

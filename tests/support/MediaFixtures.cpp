/*
 * Builds small media files with the FFmpeg libraries and reads such files back to report their
 * streams, packet sizes, decoding errors, loudness or likeness to a source. Writing runs from
 * MakeMediaFile through WriteMedia: encoders are added, the header is written, then NextEncoder
 * repeatedly picks the stream that is furthest behind, TFrameSource feeds it a frame and Drain
 * hands its packets to the muxer. Truncation and damage are applied to the finished file. The
 * readers share OpenForReading. Library calls go through FF, so the entry points that use it load
 * the libraries first, and failures surface as FFmpegException.
 */
#include "support/MediaFixtures.h"

#include "engine/io/UnicodeProtocol.h"
#include "engine/loudness/LoudnessMeter.h"
#include "engine/runtime/AVResources.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>

namespace lumavid::test {

namespace {

std::string ErrorText(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    FF.av_strerror(err, text, sizeof text);
    return text;
}

// The libraries report failure as a negative number, so counts such as an encoded size pass
// through here too when they are zero or more.
void Check(int err, const std::string& step) {
    if (err < 0) throw FFmpegException(step + ": " + ErrorText(err));
}

void EnsureLibraries() {
    if (!GlobalLoader().Load(ConverterLibraries))
        throw FFmpegException(GlobalLoader().LastErrMsg());
}

// One encoded stream: its encoder, its stream, and how far it has got.
struct TEncoder {
    TCodecContextPtr Ctx;
    AVStream* Stream = nullptr;
    std::int64_t Next = 0;  // next frame (video) or sample (audio) to encode
    std::int64_t Total = 0; // frames or samples in all
    std::int64_t Jump = 0;  // added to packets from pts Total / 2 on, in Ctx->time_base
    double TimeScale = 1;   // applied to every packet's times
    int Damaged = -1;       // index of the packet to overwrite with garbage
    int Packets = 0;        // packets written so far
    bool Done = false;
};

const AVCodec* FindEncoder(const std::string& name, AVCodecID fallback) {
    const AVCodec* codec = name.empty() ? FF.avcodec_find_encoder(fallback)
                                        : FF.avcodec_find_encoder_by_name(name.c_str());
    if (codec == nullptr)
        throw FFmpegException("no encoder " +
                              (name.empty() ? FF.avcodec_get_name(fallback) : name));
    return codec;
}

void OpenEncoder(AVFormatContext* oc, TEncoder& enc, const AVCodec* codec, double jumpSeconds) {
    // Must be set before the encoder is opened: containers with a global header need the codec's
    // setup data in extradata, from where the parameters below copy it, and not in the packets.
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) enc.Ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    {
        TCodecLockGuard lock;
        Check(FF.avcodec_open2(enc.Ctx.get(), codec, nullptr), std::string("open ") + codec->name);
    }
    enc.Stream = FF.avformat_new_stream(oc, nullptr);
    if (enc.Stream == nullptr) throw FFmpegException("cannot add a stream");
    // Only a request: writing the header may replace the stream's time base, which is why Drain
    // rescales each packet from the encoder's one.
    enc.Stream->time_base = enc.Ctx->time_base;
    Check(FF.avcodec_parameters_from_context(enc.Stream->codecpar, enc.Ctx.get()), "parameters");
    const AVRational tb = enc.Ctx->time_base;
    // Converts seconds to encoder ticks: a jump of 10 s is 250 at a time base of 1/25 and 480000
    // at 1/48000.
    enc.Jump = std::llround(jumpSeconds * tb.den / tb.num);
}

TEncoder AddVideo(AVFormatContext* oc, const TMediaSpec& spec, AVCodecID fallback) {
    const AVCodec* codec = FindEncoder(spec.VideoCodec, fallback);
    TEncoder enc{TCodecContextPtr(FF.avcodec_alloc_context3(codec))};
    AVCodecContext* c = enc.Ctx.get();
    c->width = spec.Width;
    c->height = spec.Height;
    c->time_base = AVRational{spec.FrameRate.den, spec.FrameRate.num};
    c->framerate = spec.FrameRate;
    c->gop_size = spec.KeyFrameInterval;
    c->max_b_frames = spec.MaxBFrames;
    // The format asked for wins, then the first one the encoder lists, then planar 4:2:0 for an
    // encoder that lists none.
    c->pix_fmt = spec.PixelFormat != AV_PIX_FMT_NONE ? spec.PixelFormat
                 : codec->pix_fmts != nullptr        ? codec->pix_fmts[0]
                                                     : AV_PIX_FMT_YUV420P;
    if (std::string(codec->name) == "libx264")
        FF.av_opt_set(c->priv_data, "preset", spec.X264Preset.c_str(), 0);
    OpenEncoder(oc, enc, codec, spec.TimestampJump);
    enc.Damaged = spec.DamagedVideoPacket;
    // One second at 24000/1001 is 23.98 frames and rounds to 24; a very short duration still gives
    // one frame.
    enc.Total = std::max<std::int64_t>(
        1, std::llround(spec.Duration * spec.FrameRate.num / spec.FrameRate.den));
    return enc;
}

// The encoder's list ends with 0, and a null list puts no limit on the rate. A wanted rate that is
// not in the list is replaced by the list's first.
int ChooseSampleRate(const AVCodec* codec, int wanted) {
    if (codec->supported_samplerates == nullptr) return wanted;
    for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate)
        if (*rate == wanted) return wanted;
    return codec->supported_samplerates[0];
}

TEncoder AddAudio(AVFormatContext* oc, const TMediaSpec& spec, AVCodecID fallback) {
    const AVCodec* codec = FindEncoder(spec.AudioCodec, fallback);
    TEncoder enc{TCodecContextPtr(FF.avcodec_alloc_context3(codec))};
    AVCodecContext* c = enc.Ctx.get();
    c->sample_rate = ChooseSampleRate(codec, spec.SampleRate);
    c->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->time_base = AVRational{1, c->sample_rate};
    c->bit_rate = 128000;
    FF.av_channel_layout_default(&c->ch_layout, spec.Channels);
    OpenEncoder(oc, enc, codec, spec.TimestampJump);
    enc.TimeScale = spec.AudioTimeScale;
    enc.Total = std::llround(spec.Duration * c->sample_rate);
    return enc;
}

// Grain of up to +-grain over every byte of an RGB24 picture, new for every frame index.
void AddGrain(AVFrame* rgb, std::int64_t index, int grain) {
    std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761u + 1;
    for (int y = 0; y < rgb->height; ++y) {
        uint8_t* row = rgb->data[0] + y * rgb->linesize[0];
        for (int x = 0; x < 3 * rgb->width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Takes the top eight bits, since the low bits of such a generator repeat quickly.
            // With grain 3 the remainder of 7 is 0 to 6, giving offsets from -3 to 3.
            const int offset = static_cast<int>(state >> 24) % (2 * grain + 1) - grain;
            row[x] = static_cast<uint8_t>(std::clamp(row[x] + offset, 0, 255));
        }
    }
}

// The test picture in RGB24: a gradient that shifts with the frame and a moving white square.
void DrawPicture(AVFrame* rgb, std::int64_t index) {
    const int box = std::max(4, rgb->height / 4);
    // The square moves four pixels a frame and starts over at the right edge: in 320x240 it is 60
    // wide and returns to 0 at frame 65. The lower bound of 1 avoids a division by zero in narrow
    // pictures.
    const int x0 = static_cast<int>((index * 4) % std::max(1, rgb->width - box));
    const int y0 = (rgb->height - box) / 2;
    for (int y = 0; y < rgb->height; ++y) {
        uint8_t* row = rgb->data[0] + y * rgb->linesize[0];
        for (int x = 0; x < rgb->width; ++x) {
            const bool inBox = x >= x0 && x < x0 + box && y >= y0 && y < y0 + box;
            // The cast wraps at 256, which makes the gradient travel: in a width of 320, x = 160
            // gives 127, and at frame 50 it becomes 277 and so 21.
            row[3 * x] = inBox ? 255 : static_cast<uint8_t>(x * 255 / rgb->width + index * 3);
            row[3 * x + 1] = inBox ? 255 : static_cast<uint8_t>(y * 255 / rgb->height);
            row[3 * x + 2] = inBox ? 255 : static_cast<uint8_t>(128 + index * 5);
        }
    }
}

// Writes a value from -1 to 1 in the frame's own sample format. Planar formats keep a buffer for
// each channel, packed ones interleave: sample 3 of channel 1 in stereo is element 7.
void StoreSample(AVFrame* frame, int sample, int channel, double value) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = FF.av_sample_fmt_is_planar(format) != 0;
    uint8_t* base = planar ? frame->extended_data[channel] : frame->extended_data[0];
    const int i = planar ? sample : sample * channels + channel;
    switch (FF.av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        base[i] = static_cast<uint8_t>(128 + value * 127);
        break;
    case AV_SAMPLE_FMT_S16:
        reinterpret_cast<int16_t*>(base)[i] = static_cast<int16_t>(value * 32767);
        break;
    case AV_SAMPLE_FMT_S32:
        reinterpret_cast<int32_t*>(base)[i] = static_cast<int32_t>(value * 2147483647.0);
        break;
    case AV_SAMPLE_FMT_S64:
        // Kept a little below the 64-bit maximum, because that maximum rounds up to 2^63 as a
        // double and would not fit the cast.
        reinterpret_cast<int64_t*>(base)[i] = static_cast<int64_t>(value * 9.2e18);
        break;
    case AV_SAMPLE_FMT_FLT:
        reinterpret_cast<float*>(base)[i] = static_cast<float>(value);
        break;
    case AV_SAMPLE_FMT_DBL:
        reinterpret_cast<double*>(base)[i] = value;
        break;
    default:
        throw FFmpegException("unsupported sample format");
    }
}

// One value of TMediaSpec::SamplePattern, stored without rounding where the format allows.
void StorePatternSample(AVFrame* frame, int sample, int channel, std::int16_t value) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    // Sixteen-bit samples bypass StoreSample, whose factor of 32767 would turn 1000 into 999.97
    // and truncate it to 999. A float holds value / 32768 exactly.
    if (FF.av_get_packed_sample_fmt(format) != AV_SAMPLE_FMT_S16) {
        StoreSample(frame, sample, channel, value / 32768.0);
        return;
    }
    const int channels = frame->ch_layout.nb_channels;
    const bool planar = FF.av_sample_fmt_is_planar(format) != 0;
    auto* base = reinterpret_cast<int16_t*>(planar ? frame->extended_data[channel]
                                                   : frame->extended_data[0]);
    base[planar ? sample : sample * channels + channel] = value;
}

void Drain(AVFormatContext* oc, TEncoder& enc, AVPacket* pkt) {
    for (;;) {
        const int err = FF.avcodec_receive_packet(enc.Ctx.get(), pkt);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
        Check(err, "encode");
        // The jump moves whole packets, decoding and presentation time together, as a splice
        // of two recordings does.
        if (enc.Jump != 0 && pkt->pts != AV_NOPTS_VALUE && pkt->pts >= enc.Total / 2) {
            // With 50 frames the packets from pts 25 on move. Shifting both times by the same
            // amount keeps a packet's dts from passing its pts.
            pkt->pts += enc.Jump;
            if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += enc.Jump;
        }
        if (enc.TimeScale != 1) {
            // Scaling comes after the jump, so the jump is stretched with the rest. The marker for
            // a missing time is passed on unchanged, as multiplying it would make it look like a
            // real one.
            const auto scale = [&](std::int64_t t) {
                return t == AV_NOPTS_VALUE ? t : std::llround(double(t) * enc.TimeScale);
            };
            pkt->pts = scale(pkt->pts);
            pkt->dts = scale(pkt->dts);
            pkt->duration = scale(pkt->duration);
        }
        if (enc.Packets++ == enc.Damaged) {
            // The encoder may still share the packet's data, so a private copy is made before it
            // is overwritten.
            Check(FF.av_packet_make_writable(pkt), "damage packet");
            for (int i = 0; i < pkt->size; ++i)
                pkt->data[i] = static_cast<uint8_t>(i * 37 + 11);
        }
        FF.av_packet_rescale_ts(pkt, enc.Ctx->time_base, enc.Stream->time_base);
        pkt->stream_index = enc.Stream->index;
        // The muxer takes over the packet's data and leaves pkt blank, ready for the next round.
        Check(FF.av_interleaved_write_frame(oc, pkt), "write packet");
    }
}

// Encodes the next frame of enc (or, past its end, flushes it).
class TFrameSource {
public:
    TFrameSource(const TMediaSpec& spec) : FSpec(spec), FFrame(FF.av_frame_alloc()) {}

    void EncodeNext(AVFormatContext* oc, TEncoder& enc, AVPacket* pkt) {
        // A null frame tells the encoder to give out what it holds back. Done is set with it, so
        // NextEncoder does not pick the stream again and no second flush is sent, which the
        // encoder would refuse.
        AVFrame* frame = nullptr;
        if (enc.Next < enc.Total)
            frame = enc.Ctx->codec_type == AVMEDIA_TYPE_VIDEO ? Picture(enc) : Tone(enc);
        else
            enc.Done = true;
        Check(FF.avcodec_send_frame(enc.Ctx.get(), frame), "send frame");
        Drain(oc, enc, pkt);
    }

private:
    AVFrame* Picture(TEncoder& enc) {
        AVCodecContext* c = enc.Ctx.get();
        if (!FRgb) {
            FRgb.reset(FF.av_frame_alloc());
            FRgb->format = AV_PIX_FMT_RGB24;
            FRgb->width = c->width;
            FRgb->height = c->height;
            Check(FF.av_frame_get_buffer(FRgb.get(), 0), "picture buffer");
            FSws.reset(FF.sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height,
                                         c->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
            if (!FSws) throw FFmpegException("no conversion to the encoder's pixel format");
        }
        // The picture is redrawn in full each time, so grain does not build up. A still picture
        // keeps index 0 but its grain follows enc.Next, so consecutive frames are near copies and
        // not identical ones.
        DrawPicture(FRgb.get(), FSpec.Picture == TPictureKind::Still ? 0 : enc.Next);
        if (FSpec.Picture != TPictureKind::Moving)
            AddGrain(FRgb.get(), enc.Next, FSpec.Picture == TPictureKind::Noise ? 48 : 3);
        AVFrame* frame = NewFrame();
        frame->format = c->pix_fmt;
        frame->width = c->width;
        frame->height = c->height;
        Check(FF.av_frame_get_buffer(frame, 0), "frame buffer");
        FF.sws_scale(FSws.get(), FRgb->data, FRgb->linesize, 0, c->height, frame->data,
                     frame->linesize);
        frame->pts = enc.Next;
        enc.Next += 1;
        return frame;
    }

    AVFrame* Tone(TEncoder& enc) {
        AVCodecContext* c = enc.Ctx.get();
        // An encoder with a fixed frame size must get exactly that many samples; the others get
        // blocks of 1024.
        const bool variable = (c->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
        const int size = c->frame_size > 0 && !variable ? c->frame_size : 1024;
        AVFrame* frame = NewFrame();
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        // Only the last frame may be short: 96000 samples in blocks of 1024 are 93 full frames and
        // one of 768.
        frame->nb_samples = static_cast<int>(std::min<std::int64_t>(size, enc.Total - enc.Next));
        Check(FF.av_channel_layout_copy(&frame->ch_layout, &c->ch_layout), "channel layout");
        Check(FF.av_frame_get_buffer(frame, 0), "sample buffer");
        const double step = 2 * std::numbers::pi * FSpec.ToneFrequency / c->sample_rate;
        const std::vector<std::int16_t>& pattern = FSpec.SamplePattern;
        const int channels = c->ch_layout.nb_channels;
        for (int s = 0; s < frame->nb_samples; ++s)
            for (int ch = 0; ch < channels; ++ch) {
                if (pattern.empty()) {
                    StoreSample(frame, s, ch, 0.5 * std::sin(step * double(enc.Next + s)));
                    continue;
                }
                // The pattern is interleaved and repeats over the whole stream: sample 3 of
                // channel 1 in stereo is element 7, which in a pattern of 6 values is value 1.
                const auto at = static_cast<size_t>((enc.Next + s) * channels + ch);
                StorePatternSample(frame, s, ch, pattern[at % pattern.size()]);
            }
        frame->pts = enc.Next;
        enc.Next += frame->nb_samples;
        return frame;
    }

    AVFrame* NewFrame() {
        // Drops this side's reference only; an encoder that still needs the previous frame holds
        // its own, so the reused AVFrame gets fresh buffers each time.
        FF.av_frame_unref(FFrame.get());
        return FFrame.get();
    }

    const TMediaSpec& FSpec;
    TFramePtr FFrame;
    TFramePtr FRgb;
    TSwsContextPtr FSws;
};

// The stream whose next frame comes first in time, or null when all are finished.
TEncoder* NextEncoder(std::vector<TEncoder>& encoders) {
    TEncoder* best = nullptr;
    for (TEncoder& enc : encoders) {
        if (enc.Done) continue;
        const AVRational tb = enc.Ctx->time_base;
        // Compares times across different time bases: video frame 1 at 1/25 is 0.04 s, audio
        // sample 1024 at 1/48000 is 0.021 s, so audio goes first. On a tie the earlier encoder
        // stays. A stream at its end is still chosen once, for its flush.
        if (best == nullptr || FF.av_compare_ts(enc.Next, tb, best->Next, best->Ctx->time_base) < 0)
            best = &enc;
    }
    return best;
}

// The subtitle cues: start and end in seconds, and the text of a text encoder.
struct TCue {
    double Start, End;
    const char* Text;
};
constexpr std::array<TCue, 2> kCues{{{0.2, 0.5, "First cue"}, {0.6, 0.9, "Second cue"}}};

// A minimal style sheet, as text subtitle encoders expect one.
constexpr const char* kAssHeader =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
    "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
    "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0"
    "\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
    "Effect, Text\r\n";

bool BitmapSubtitles(const AVCodec* codec) {
    return codec->id == AV_CODEC_ID_DVD_SUBTITLE || codec->id == AV_CODEC_ID_DVB_SUBTITLE;
}

TEncoder AddSubtitles(AVFormatContext* oc, const TMediaSpec& spec) {
    const AVCodec* codec = FindEncoder(spec.SubtitleCodec, AV_CODEC_ID_NONE);
    TEncoder enc{TCodecContextPtr(FF.avcodec_alloc_context3(codec))};
    AVCodecContext* c = enc.Ctx.get();
    c->width = spec.Width;
    c->height = spec.Height;
    c->time_base = AVRational{1, 1000};
    if (!BitmapSubtitles(codec)) {
        // The codec context frees its header, so it needs an allocated copy and not the constant.
        // Text encoders read it while opening, hence the place before OpenEncoder.
        c->subtitle_header = reinterpret_cast<uint8_t*>(FF.av_strdup(kAssHeader));
        c->subtitle_header_size = static_cast<int>(std::strlen(kAssHeader));
    }
    OpenEncoder(oc, enc, codec, 0);
    return enc;
}

// Both cues; the muxer's interleaving puts them among the other streams' packets.
void WriteCues(AVFormatContext* oc, TEncoder& enc, AVPacket* pkt) {
    AVCodecContext* c = enc.Ctx.get();
    const bool bitmap = BitmapSubtitles(c->codec);
    constexpr int kW = 32, kH = 16;
    // Transparent, white, black: a white box with a black frame.
    const std::array<uint32_t, 4> palette{0x00000000, 0xffffffff, 0xff000000, 0xff808080};
    std::array<uint8_t, kW * kH> pixels{};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels[y * kW + x] = (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) ? 2 : 1;
    std::vector<uint8_t> buffer(1 << 16);
    for (const TCue& cue : kCues) {
        AVSubtitleRect rect{};
        AVSubtitleRect* rects[] = {&rect};
        std::string line = std::string("0,0,Default,,0,0,0,,") + cue.Text;
        if (bitmap) {
            rect.type = SUBTITLE_BITMAP;
            rect.x = 8;
            rect.y = std::max(0, c->height - kH - 8);
            rect.w = kW;
            rect.h = kH;
            rect.nb_colors = 4;
            rect.data[0] = pixels.data();
            rect.linesize[0] = kW;
            rect.data[1] = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(palette.data()));
            rect.linesize[1] = 4 * 4;
        } else {
            rect.type = SUBTITLE_ASS;
            rect.ass = line.data();
        }
        AVSubtitle sub{};
        sub.num_rects = 1;
        sub.rects = rects;
        // The display time is in milliseconds from pts, 300 for the first cue, while pts itself is
        // in microseconds, 200000.
        sub.end_display_time = static_cast<uint32_t>(std::lround((cue.End - cue.Start) * 1000));
        sub.pts = std::llround(cue.Start * AV_TIME_BASE);
        const int size =
            FF.avcodec_encode_subtitle(c, buffer.data(), static_cast<int>(buffer.size()), &sub);
        Check(size, "encode subtitle");
        Check(FF.av_new_packet(pkt, size), "subtitle packet");
        std::memcpy(pkt->data, buffer.data(), static_cast<size_t>(size));
        const AVRational us{1, AV_TIME_BASE};
        // Uses the stream's own time base, so it relies on the header having been written already.
        pkt->pts = pkt->dts = FF.av_rescale_q(sub.pts, us, enc.Stream->time_base);
        pkt->duration = FF.av_rescale_q(std::llround((cue.End - cue.Start) * AV_TIME_BASE), us,
                                        enc.Stream->time_base);
        pkt->flags |= AV_PKT_FLAG_KEY;
        pkt->stream_index = enc.Stream->index;
        Check(FF.av_interleaved_write_frame(oc, pkt), "write subtitle");
    }
}

bool TakesVideo(const TMediaSpec& spec, const AVOutputFormat* format) {
    if (!spec.Video) return false;
    if (!spec.VideoCodec.empty()) return true;
    // Sound containers may name PNG as their video codec, for cover art; it does not count as room
    // for a picture stream unless the spec names a codec itself.
    return format->video_codec != AV_CODEC_ID_NONE && format->video_codec != AV_CODEC_ID_PNG;
}

void WriteMedia(const std::string& libName, const TMediaSpec& spec) {
    TAVIOContextPtr customPb; // outlives the format context below
    AVFormatContext* raw = nullptr;
    Check(FF.avformat_alloc_output_context2(
              &raw, nullptr, spec.Container.empty() ? nullptr : spec.Container.c_str(),
              libName.c_str()),
          "output format for " + libName);
    TOutputFormatContextPtr oc(raw);
    std::vector<TEncoder> encoders;
    // The codec is guessed from the file name as well, because an image format serves many codecs
    // and only the extension tells which.
    if (TakesVideo(spec, oc->oformat))
        encoders.push_back(AddVideo(
            oc.get(), spec,
            FF.av_guess_codec(oc->oformat, nullptr, libName.c_str(), nullptr, AVMEDIA_TYPE_VIDEO)));
    if (spec.Audio && (oc->oformat->audio_codec != AV_CODEC_ID_NONE || !spec.AudioCodec.empty()))
        encoders.push_back(AddAudio(oc.get(), spec, oc->oformat->audio_codec));
    if (encoders.empty()) throw FFmpegException("no stream to write");
    std::vector<TEncoder> subtitles; // kept apart: NextEncoder walks frame-by-frame streams
    if (!spec.SubtitleCodec.empty()) subtitles.push_back(AddSubtitles(oc.get(), spec));
    // Formats with this flag open their files themselves. Otherwise OpenLibraryIO may supply its
    // own context; when it leaves customPb empty, the library opens the name.
    if (!(oc->oformat->flags & AVFMT_NOFILE)) {
        Check(OpenLibraryIO(libName, AVIO_FLAG_WRITE, customPb), "create " + libName);
        if (customPb) {
            oc->pb = customPb.get();
            oc->flags |= AVFMT_FLAG_CUSTOM_IO;
        } else {
            Check(FF.avio_open(&oc->pb, libName.c_str(), AVIO_FLAG_WRITE), "create " + libName);
        }
    }
    Check(FF.avformat_write_header(oc.get(), nullptr), "write header");
    TFrameSource source(spec);
    TPacketPtr pkt(FF.av_packet_alloc());
    for (TEncoder& enc : subtitles)
        WriteCues(oc.get(), enc, pkt.get());
    while (TEncoder* enc = NextEncoder(encoders))
        source.EncodeNext(oc.get(), *enc, pkt.get());
    // Also writes out packets still queued for interleaving, so it has to follow the last flush.
    Check(FF.av_write_trailer(oc.get()), "write trailer");
    // The encoders are cleared by hand because the lock, declared last, would be released before
    // they were destroyed at the end of the function.
    TCodecLockGuard lock; // closing the codecs
    encoders.clear();
    subtitles.clear();
}

// Overwrites the bytes of the damage, deterministic for a seed.
void DamageFile(const std::string& path, const TMediaSpec::TDamage& damage) {
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    // At is a fraction of the file's size: 0.5 of 10000 bytes is 5000. With a marker it is only
    // where the search begins.
    std::int64_t at = std::clamp<std::int64_t>(std::llround(damage.At * double(size)), 0, size);
    if (!damage.Marker.empty()) {
        std::ifstream in(path, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), {});
        const size_t found = content.find(damage.Marker, static_cast<size_t>(at));
        if (found == std::string::npos) throw FFmpegException("no damage marker in " + path);
        at = std::min<std::int64_t>(static_cast<std::int64_t>(found) + damage.Offset, size);
    }
    // Stops at the end of the file, so damage never makes it longer: at 9900 of 10000 bytes, a
    // count of 500 becomes 100.
    const std::int64_t count = std::min<std::int64_t>(damage.Count, size - at);
    std::vector<char> bytes(static_cast<size_t>(count), 0);
    if (damage.Random) {
        std::mt19937 generator(damage.Seed);
        for (char& b : bytes)
            b = static_cast<char>(generator() & 0xff);
    }
    // Opened for reading too, since opening for writing alone would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(at);
    file.write(bytes.data(), count);
    if (!file) throw FFmpegException("cannot damage " + path);
}

} // namespace

TTempFolder::TTempFolder() {
    // mkdtemp replaces the X's in the string itself, so the path is known only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumavid-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    FPath = pattern;
}

TTempFolder::~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

TMediaSpec ElementaryMpeg1Stream(double seconds) {
    TMediaSpec spec;
    spec.Container = "mpeg1video";
    spec.VideoCodec = "mpeg1video";
    spec.Audio = false;
    // Neither side is a multiple of 16, so the coded picture is larger than the shown one: 202x138
    // takes 13 by 9 macroblocks, 208x144.
    spec.Width = 202;
    spec.Height = 138;
    spec.FrameRate = {24000, 1001};
    spec.Duration = seconds;
    return spec;
}

void MakeMediaFile(const std::string& path, const TMediaSpec& spec) {
    EnsureLibraries();
    WriteMedia(ToLibraryFileName(path), spec);
    // Truncation comes before damage, whose position is thus a fraction of the shortened size. A
    // negative TruncateTo means no cut, while 0 leaves an empty file.
    if (spec.TruncateTo >= 0)
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(spec.TruncateTo));
    if (spec.Damage.Count > 0) DamageFile(path, spec.Damage);
}

void MakeStillImage(const std::string& path, int width, int height) {
    TMediaSpec spec;
    spec.Audio = false;
    spec.Width = width;
    spec.Height = height;
    spec.FrameRate = {1, 1};
    spec.Duration = 1;
    MakeMediaFile(path, spec);
}

const TStreamFacts* TMediaFacts::Find(int type) const {
    for (const TStreamFacts& s : Streams)
        if (s.Type == type) return &s;
    return nullptr;
}

namespace {

// A file opened for reading with its stream information read.
struct TOpenedFile {
    TAVIOContextPtr Io; // declared first: outlives the format context
    TInputFormatContextPtr Context;
};

TOpenedFile OpenForReading(const std::string& path) {
    EnsureLibraries();
    const std::string libName = ToLibraryFileName(path);
    TOpenedFile file;
    Check(OpenLibraryIO(libName, AVIO_FLAG_READ, file.Io), "open " + path);
    AVFormatContext* raw = FF.avformat_alloc_context();
    // When Io is empty, pb stays null and avformat_open_input opens the name itself.
    raw->pb = file.Io.get();
    // On failure this call frees raw itself, so Context takes ownership only after it has
    // succeeded.
    Check(FF.avformat_open_input(&raw, libName.c_str(), nullptr, nullptr), "open " + path);
    file.Context.reset(raw);
    TCodecLockGuard lock;
    Check(FF.avformat_find_stream_info(raw, nullptr), "stream info of " + path);
    return file;
}

} // namespace

TMediaFacts ReadMediaFacts(const std::string& path) {
    const TOpenedFile file = OpenForReading(path);
    const AVFormatContext* ic = file.Context.get();
    TMediaFacts facts{ic->iformat->name, ic->duration, {}};
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVCodecParameters* par = ic->streams[i]->codecpar;
        facts.Streams.push_back({par->codec_type, FF.avcodec_get_name(par->codec_id), par->format,
                                 par->width, par->height, par->sample_rate,
                                 par->ch_layout.nb_channels});
    }
    return facts;
}

std::vector<int> PacketSizes(const std::string& path, int type) {
    const TOpenedFile file = OpenForReading(path);
    AVFormatContext* ic = file.Context.get();
    const int stream = FF.av_find_best_stream(ic, AVMediaType(type), -1, -1, nullptr, 0);
    std::vector<int> sizes;
    TPacketPtr pkt(FF.av_packet_alloc());
    while (FF.av_read_frame(ic, pkt.get()) >= 0) {
        if (pkt->stream_index == stream) sizes.push_back(pkt->size);
        FF.av_packet_unref(pkt.get());
    }
    return sizes;
}

int DecodeErrors(const std::string& path) {
    const TOpenedFile file = OpenForReading(path);
    AVFormatContext* ic = file.Context.get();
    std::vector<TCodecContextPtr> decoders(ic->nb_streams);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVCodecParameters* par = ic->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO && par->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const AVCodec* codec = FF.avcodec_find_decoder(par->codec_id);
        if (codec == nullptr) throw FFmpegException("no decoder for a stream of " + path);
        decoders[i].reset(FF.avcodec_alloc_context3(codec));
        FF.avcodec_parameters_to_context(decoders[i].get(), par);
        TCodecLockGuard lock;
        Check(FF.avcodec_open2(decoders[i].get(), codec, nullptr), "open a decoder of " + path);
    }
    int errors = 0;
    TPacketPtr pkt(FF.av_packet_alloc());
    TFramePtr frame(FF.av_frame_alloc());
    // Empties the decoder after each packet, so that a later send is not refused for want of room
    // and counted as an error. Waiting for input and the end of the stream are not errors.
    const auto drain = [&](AVCodecContext* dec) {
        int ret = 0;
        while ((ret = FF.avcodec_receive_frame(dec, frame.get())) >= 0)
            FF.av_frame_unref(frame.get());
        if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) ++errors;
    };
    while (FF.av_read_frame(ic, pkt.get()) >= 0) {
        if (AVCodecContext* dec = decoders[unsigned(pkt->stream_index)].get()) {
            if (FF.avcodec_send_packet(dec, pkt.get()) < 0) ++errors;
            drain(dec);
        }
        FF.av_packet_unref(pkt.get());
    }
    for (TCodecContextPtr& dec : decoders)
        if (dec) {
            // The null packet brings out delayed frames, so errors that appear only there are
            // counted too.
            FF.avcodec_send_packet(dec.get(), nullptr);
            drain(dec.get());
        }
    return errors;
}

TLoudnessMeasure MeasureFileLoudness(const std::string& path) {
    const TOpenedFile file = OpenForReading(path);
    AVFormatContext* ic = file.Context.get();
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return MeasureLoudness(ic, int(i));
    throw FFmpegException(path + " holds no audio");
}

std::vector<std::int16_t> SoundPattern(const std::vector<TSoundPart>& parts, int sampleRate,
                                       int channels) {
    std::vector<std::int16_t> samples;
    std::mt19937 noise(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // The noise is kept to the voice band by a one-pole low-pass at 2 kHz, scaled back to the
    // deviation asked for.
    const double pole = 1 - std::exp(-2 * std::numbers::pi * 2000 / sampleRate);
    // A one-pole low-pass leaves pole / (2 - pole) of the variance. At 48000 Hz pole is 0.23, the
    // variance 0.13, and the scale 2.77.
    const double scale = 1 / std::sqrt(pole / (2 - pole));
    double voiced = 0;
    for (const TSoundPart& part : parts) {
        const auto count = std::int64_t(part.Seconds * sampleRate);
        for (std::int64_t n = 0; n < count; ++n) {
            // Time restarts in each part, so its tones and bursts begin at phase zero; the filter
            // state voiced and the noise generator carry over.
            const double t = double(n) / sampleRate;
            double value = 0;
            for (const double frequency : part.Tones)
                value += std::sin(2 * std::numbers::pi * frequency * t);
            value *= part.ToneAmplitude;
            if (part.NoiseAmplitude > 0) {
                // Short bursts four times a second, as syllables are.
                const double swell = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * 4 * t);
                voiced += pole * (gauss(noise) - voiced);
                // The eighth power narrows the bursts: at its peak swell is 1, and where it is 0.5
                // only 1/256 of the noise is left.
                value += part.NoiseAmplitude * std::pow(swell, 8) * voiced * scale;
            }
            // The upper bound is one step below 1, because 1 * 32768 would not fit 16 bits; -1
            // gives -32768, which does.
            const auto sample = std::int16_t(std::clamp(value, -1.0, 32767.0 / 32768) * 32768);
            samples.insert(samples.end(), size_t(channels), sample);
        }
    }
    return samples;
}

} // namespace lumavid::test

namespace lumavid::test {

// Compares pictures pairwise by time, so both chains restart their timestamps at zero, the source
// after trimming off sourceStart seconds. The result is the mean over the compared pictures, 1 for
// identical ones.
double MeasureFileSsim(const std::string& coded, const std::string& source, double sourceStart) {
    EnsureLibraries();
    TFilterGraphPtr graph(FF.avfilter_graph_alloc());
    if (!graph) throw FFmpegException("no filter graph");
    AVFilterContext* sink = nullptr;
    // The graph is built from its end: the sink exists first, and parsing then connects the chain
    // to it.
    Check(FF.avfilter_graph_create_filter(&sink, FF.avfilter_get_by_name("buffersink"), "out",
                                          nullptr, nullptr, graph.get()),
          "ssim sink");
    // The source is scaled to the coded picture's size (scale2ref), both in the same format.
    const std::string chain =
        "movie=filename='" + coded + "',setpts=PTS-STARTPTS,format=yuv420p[coded];" +
        "movie=filename='" + source + "',trim=start=" + std::to_string(sourceStart) +
        ",setpts=PTS-STARTPTS,format=yuv420p[source];" +
        "[source][coded]scale2ref=flags=bicubic[scaled][reference];" +
        // A source longer than the coded stream ends with it: its later pictures are no match
        // for the coded stream's last one.
        "[reference][scaled]ssim=shortest=1";
    // Describes the open end the chain is to be linked to. The last filter has no label, and such
    // an output is matched with the name out.
    TFilterInOutPtr inputs(FF.avfilter_inout_alloc());
    if (!inputs) throw FFmpegException("no filter link");
    inputs->name = FF.av_strdup("out");
    inputs->filter_ctx = sink;
    // Parsing takes the list over and rewrites both pointers. What is left is put back under
    // owners before the result is checked, so that a throw does not leak it.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = nullptr;
    const int parsed = FF.avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &in, &out, nullptr);
    inputs.reset(in);
    TFilterInOutPtr unused(out);
    Check(parsed, "ssim graph");
    Check(FF.avfilter_graph_config(graph.get(), nullptr), "ssim graph configuration");
    const TFramePtr frame(FF.av_frame_alloc());
    double sum = 0;
    int pictures = 0;
    // Asking the sink for a frame is what drives both movies through the graph; the loop ends at
    // the end of the stream or at an error.
    while (FF.av_buffersink_get_frame(sink, frame.get()) >= 0) {
        if (const AVDictionaryEntry* e =
                FF.av_dict_get(frame->metadata, "lavfi.ssim.All", nullptr, 0)) {
            sum += std::strtod(e->value, nullptr);
            ++pictures;
        }
        FF.av_frame_unref(frame.get());
    }
    // Also keeps the average below from dividing by zero.
    if (pictures == 0) throw FFmpegException("no picture of " + coded + " compared");
    return sum / pictures;
}

} // namespace lumavid::test

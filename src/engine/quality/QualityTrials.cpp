#include "engine/quality/QualityTrials.h"

#include "engine/runtime/CodecLock.h"
#include "engine/runtime/CodecThreads.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <optional>

namespace lumavid {

namespace {

constexpr AVRational kMicroseconds{1, 1000000};
// A coded picture is paired with the source picture shown at its time: the latest one at or
// before it. Its timestamp is moved this much later so that rounding cannot make it look earlier
// than its own source picture.
constexpr std::int64_t kPairingLead = 5000;

using TClock = std::chrono::steady_clock;


struct TParametersDeleter {
    void operator()(AVCodecParameters* p) const { FF.avcodec_parameters_free(&p); }
};
using TParametersPtr = std::unique_ptr<AVCodecParameters, TParametersDeleter>;

// An opened encoder, closed under the codec lock when it goes.
class TOpenEncoder {
public:
    TOpenEncoder(const TTrialEncoder& like, double setting) {
        FCodec.reset(FF.avcodec_alloc_context3(like.Codec));
        if (!FCodec) throw FFmpegException("Cannot allocate a trial encoder");
        const AVCodecContext& t = *like.Template;
        FF.av_opt_copy(FCodec.get(), &t);
        if (FCodec->priv_data != nullptr && t.priv_data != nullptr)
            FF.av_opt_copy(FCodec->priv_data, t.priv_data);
        AVCodecContext& c = *FCodec;
        c.width = t.width;
        c.height = t.height;
        c.pix_fmt = t.pix_fmt;
        c.time_base = t.time_base;
        c.framerate = t.framerate;
        c.sample_aspect_ratio = t.sample_aspect_ratio;
        c.color_range = t.color_range;
        c.flags &= ~(AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2 | AV_CODEC_FLAG_GLOBAL_HEADER);
        c.thread_count = CodecThreadCount();
        ApplyQualitySetting(&c, like.Scale, setting);
        TCodecLockGuard lock;
        if (const int code = FF.avcodec_open2(&c, like.Codec, nullptr); code < 0) {
            FCodec.reset();
            throw FFmpegException("Cannot open the trial encoder: " + AVErrorText(code));
        }
    }
    ~TOpenEncoder() {
        TCodecLockGuard lock;
        FCodec.reset();
    }
    TOpenEncoder(const TOpenEncoder&) = delete;
    TOpenEncoder& operator=(const TOpenEncoder&) = delete;

    AVCodecContext* Context() const { return FCodec.get(); }

private:
    TCodecContextPtr FCodec;
};

std::string SettingText(double setting) {
    return FormatStr("%g", setting);
}

} // namespace

// ---- TPictureReader -----------------------------------------------------------------------------

TPictureReader::TPictureReader(AVFormatContext* input, int streamIndex, const AVCodec* forced)
    : FInput(input), FStream(input->streams[streamIndex]),
      FDecoder(*FStream->codecpar, FStream->time_base, forced, "the pictures to compare",
               CodecThreadCount()),
      FPacket(FF.av_packet_alloc()),
      FStart(FStream->start_time != AV_NOPTS_VALUE ? FStream->start_time : 0) {
    if (!FPacket) throw FFmpegException("Out of memory reading pictures");
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

void TPictureReader::Seek(std::int64_t at) {
    const std::int64_t ts = FStart + FF.av_rescale_q(at, kMicroseconds, FStream->time_base);
    FF.avformat_seek_file(FInput, FStream->index, INT64_MIN, ts, ts, 0);
    FF.avcodec_flush_buffers(FDecoder.Context());
    FDrained = false;
}

bool TPictureReader::Receive(AVFrame* out) {
    FF.av_frame_unref(out);
    if (FF.avcodec_receive_frame(FDecoder.Context(), out) < 0) return false;
    std::int64_t ts = out->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = out->pts;
    out->pts = ts == AV_NOPTS_VALUE
                   ? AV_NOPTS_VALUE
                   : FF.av_rescale_q(ts - FStart, FStream->time_base, kMicroseconds);
    return true;
}

bool TPictureReader::Next(AVFrame* out) {
    for (;;) {
        if (Receive(out)) {
            if (out->pts == AV_NOPTS_VALUE) continue; // cannot be placed in time
            return true;
        }
        if (FDrained) return false;
        if (FF.av_read_frame(FInput, FPacket.get()) < 0) {
            FF.avcodec_send_packet(FDecoder.Context(), nullptr);
            FDrained = true;
            continue;
        }
        if (FPacket->stream_index == FStream->index)
            FF.avcodec_send_packet(FDecoder.Context(), FPacket.get()); // a damaged one is skipped
        FF.av_packet_unref(FPacket.get());
    }
}

TPictureShape TPictureReader::Shape() const {
    const AVCodecContext& c = *FDecoder.Context();
    return {c.width, c.height, c.pix_fmt, c.sample_aspect_ratio};
}

// ---- TPictureComparison -------------------------------------------------------------------------

TPictureComparison::TPictureComparison(const TQualityMetric& metric, const TPictureShape& coded,
                                       const TPictureShape& source)
    : FGraph(FormatStr("[in1]scale=%d:%d:flags=bicubic,format=%s[source];[in0][source]%s",
                       coded.Width, coded.Height, FF.av_get_pix_fmt_name(coded.Format),
                       metric.Filter),
             {coded, source}),
      FTally(metric), FCompared(FF.av_frame_alloc()) {
    if (!FCompared) throw FFmpegException("Out of memory comparing pictures");
}

void TPictureComparison::Coded(AVFrame* picture) {
    if (picture != nullptr) {
        picture->pts += kPairingLead;
        FLastCoded = picture->pts;
    }
    FGraph.Send(0, picture);
    Drain();
}

void TPictureComparison::Source(AVFrame* picture) {
    FGraph.Send(1, picture);
    Drain();
}

void TPictureComparison::Drain() {
    // Once the coded pictures end, the filter pairs the last of them with the source pictures
    // that follow: those are no pictures of the output and are not counted.
    while (FGraph.Receive(FCompared.get()))
        if (FCompared->pts <= FLastCoded) FTally.Take(*FCompared);
}

// ---- TQualityTrials -----------------------------------------------------------------------------

void ApplyQualitySetting(AVCodecContext* encoder, const TQualityScale& scale, double setting) {
    if (FF.av_opt_set(encoder->priv_data, scale.Option, SettingText(setting).c_str(), 0) < 0)
        throw FFmpegException(
            FormatStr("The encoder %s takes no %s of %g", scale.Encoder, scale.Option, setting));
    if (scale.ZeroBitRate) encoder->bit_rate = 0;
}

struct TQualityTrials::TWindowTally {
    explicit TWindowTally(const TQualityMetric& metric) : Score(metric) {}
    TQualityTally Score;
    std::int64_t Bytes = 0;
    std::int64_t Coded = 0; // µs of pictures encoded
    TClock::duration Busy{};
};

struct TQualityTrials::TWindowPictures {
    TSampleWindow Window;
    std::vector<TFramePtr> Kept; // all of the window's pictures once Complete
    std::size_t KeptBytes = 0;
    bool Complete = false;
    bool Read = false;          // read once: kept pictures or none are taken from then on
    TClock::duration Reading{}; // what reading and scaling them took the first time
};

TQualityTrials::TQualityTrials(TPictureReader& source, std::int64_t origin,
                               const TTrialEncoder& encoder, const TQualityMetric& metric)
    : FSource(source), FOrigin(origin), FEncoder(encoder), FMetric(metric) {}

TQualityTrials::~TQualityTrials() = default;

TTrialPoint TQualityTrials::Run(double setting, const std::vector<TSampleWindow>& windows,
                                const std::function<bool()>& stopped) {
    const bool same = std::equal(windows.begin(), windows.end(), FWindows.begin(), FWindows.end(),
                                 [](const TSampleWindow& w, const TWindowPictures& p) {
                                     return w == p.Window;
                                 });
    if (!same) {
        FWindows.clear();
        FKeptBytes = 0;
        FWindows.resize(windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i)
            FWindows[i].Window = windows[i];
    }
    TWindowTally tally(FMetric);
    for (TWindowPictures& pictures : FWindows) {
        if (stopped && stopped()) break;
        RunWindow(setting, pictures, tally, stopped);
    }
    TTrialPoint point;
    point.Setting = setting;
    point.Score = tally.Score.Score();
    const double seconds = double(tally.Coded) / 1e6;
    if (seconds > 0) {
        point.BytesPerSecond = double(tally.Bytes) / seconds;
        point.EncodeSecondsPerSecond = std::chrono::duration<double>(tally.Busy).count() / seconds;
    }
    return point;
}

void TQualityTrials::Forget(TWindowPictures& pictures) {
    FKeptBytes -= pictures.KeptBytes;
    pictures.KeptBytes = 0;
    pictures.Kept.clear();
}

TClock::duration TQualityTrials::ReadWindow(TWindowPictures& pictures, const TPictureShape& coded,
                                            const TTake& take,
                                            const std::function<bool()>& stopped) {
    if (pictures.Complete) {
        for (const TFramePtr& picture : pictures.Kept)
            take(picture.get());
        return {};
    }
    const bool first = !pictures.Read;
    pictures.Read = true;
    bool keep = first;
    const TClock::time_point began = TClock::now();
    TClock::duration taking{};
    auto hand = [&](AVFrame* picture) {
        if (keep) {
            const auto bytes = std::size_t(std::max(
                0, FF.av_image_get_buffer_size(AVPixelFormat(picture->format), picture->width,
                                               picture->height, 1)));
            TFramePtr copy(FKeptBytes + bytes <= kKeptPictureBytes ? FF.av_frame_clone(picture)
                                                                   : nullptr);
            if (copy) {
                pictures.Kept.push_back(std::move(copy));
                pictures.KeptBytes += bytes;
                FKeptBytes += bytes;
            } else {
                keep = false;
                Forget(pictures);
            }
        }
        const TClock::time_point start = TClock::now();
        take(picture);
        taking += TClock::now() - start;
    };

    const std::int64_t from = FOrigin + pictures.Window.Start, to = from + pictures.Window.Length;
    FSource.Seek(from);
    const TFramePtr picture(FF.av_frame_alloc()), scaled(FF.av_frame_alloc());
    if (!picture || !scaled) throw FFmpegException("Out of memory reading a trial's pictures");
    std::optional<TVideoFilterGraph> scaler;
    auto serveScaled = [&] {
        while (scaler->Receive(scaled.get()))
            hand(scaled.get());
    };
    bool whole = true;
    for (;;) {
        if (stopped && stopped()) {
            whole = false;
            break;
        }
        if (!FSource.Next(picture.get()) || picture->pts >= to) break;
        if (picture->pts < from) continue;
        picture->pts -= from;
        if (!scaler)
            scaler.emplace(FormatStr("[in0]scale=%d:%d:flags=bicubic,format=%s", coded.Width,
                                     coded.Height, FF.av_get_pix_fmt_name(coded.Format)),
                           std::vector{ShapeOf(*picture)});
        scaler->Send(0, picture.get());
        serveScaled();
    }
    if (scaler) {
        scaler->Send(0, nullptr);
        serveScaled();
    }
    pictures.Complete = keep && whole;
    if (!pictures.Complete) Forget(pictures);
    const TClock::duration reading = TClock::now() - began - taking;
    if (first) pictures.Reading = reading;
    return reading;
}

// One window: the source pictures encoded, the packets decoded again, and the decoded pictures
// compared with the source pictures, all timed from the window's start. The time a conversion
// would spend on it is what reading the source took the first time and what encoding it took;
// decoding the trial again and comparing are the search's own.
void TQualityTrials::RunWindow(double setting, TWindowPictures& pictures, TWindowTally& tally,
                               const std::function<bool()>& stopped) {
    const TClock::time_point began = TClock::now();
    TClock::duration extra{}; // reading the source, decoding the trial again and comparing
    auto measured = [&extra](auto&& step) {
        const TClock::time_point start = TClock::now();
        step();
        extra += TClock::now() - start;
    };
    const TOpenEncoder encoder(FEncoder, setting);
    AVCodecContext* enc = encoder.Context();
    const TParametersPtr params(FF.avcodec_parameters_alloc());
    if (!params || FF.avcodec_parameters_from_context(params.get(), enc) < 0)
        throw FFmpegException("Cannot describe the trial encoder's stream");
    const TStreamDecoder decoder(*params, enc->time_base, nullptr, "the trial's pictures",
                                 CodecThreadCount());
    const TPictureShape codedShape{enc->width, enc->height, enc->pix_fmt, enc->sample_aspect_ratio};
    const TFramePtr input(FF.av_frame_alloc()), decoded(FF.av_frame_alloc());
    const TPacketPtr packet(FF.av_packet_alloc());
    if (!input || !decoded || !packet) throw FFmpegException("Out of memory encoding a trial");
    // The source pictures come at the coded size: the comparison's scaling passes them through.
    TPictureComparison comparison(FMetric, codedShape, codedShape);
    std::int64_t lastPts = AV_NOPTS_VALUE, last = -1;

    auto decodeCoded = [&] {
        measured([&] {
            while (FF.avcodec_receive_frame(decoder.Context(), decoded.get()) >= 0) {
                decoded->pts =
                    FF.av_rescale_q(decoded->best_effort_timestamp, enc->time_base, kMicroseconds);
                comparison.Coded(decoded.get());
                FF.av_frame_unref(decoded.get());
            }
        });
    };
    auto receivePackets = [&] {
        while (FF.avcodec_receive_packet(enc, packet.get()) >= 0) {
            tally.Bytes += packet->size;
            measured([&] { FF.avcodec_send_packet(decoder.Context(), packet.get()); });
            FF.av_packet_unref(packet.get());
            decodeCoded();
        }
    };
    // The encoder takes the pictures on its time base; two that fall on one tick go a tick
    // apart. Each source picture is compared at the time its coded picture will come back with,
    // so that the pairs stay together however far the ticks drift from the source's times.
    auto encode = [&](AVFrame* source) {
        last = source->pts;
        if (const int code = FF.av_frame_ref(input.get(), source); code < 0)
            throw FFmpegException("Cannot encode a trial: " + AVErrorText(code));
        std::int64_t pts = FF.av_rescale_q(source->pts, kMicroseconds, enc->time_base);
        if (lastPts != AV_NOPTS_VALUE && pts <= lastPts) pts = lastPts + 1;
        lastPts = pts;
        input->pts = FF.av_rescale_q(pts, enc->time_base, kMicroseconds);
        measured([&] { comparison.Source(input.get()); });
        input->pts = pts;
        input->pict_type = AV_PICTURE_TYPE_NONE;
        const int code = FF.avcodec_send_frame(enc, input.get());
        FF.av_frame_unref(input.get());
        if (code < 0) throw FFmpegException("Cannot encode a trial: " + AVErrorText(code));
        receivePackets();
    };

    // Reading counts as a conversion's work at what it took the first time, kept pictures or not.
    extra += ReadWindow(pictures, codedShape, encode, stopped) - pictures.Reading;
    if (last < 0) return; // no picture in the window
    FF.avcodec_send_frame(enc, nullptr);
    receivePackets();
    measured([&] { FF.avcodec_send_packet(decoder.Context(), nullptr); });
    decodeCoded();
    measured([&] {
        comparison.Source(nullptr);
        comparison.Coded(nullptr);
    });
    tally.Score.Add(comparison.Tally());
    // The window's pictures last until the next one would have started.
    const double frameTime =
        enc->framerate.num > 0 ? 1e6 * enc->framerate.den / enc->framerate.num : 0;
    tally.Coded += last + std::int64_t(frameTime);
    tally.Busy += TClock::now() - began - extra;
}

TQualityTally CompareWholeStream(TPictureReader& coded, TPictureReader& source,
                                 std::int64_t sourceFrom, const TQualityMetric& metric,
                                 const std::function<bool()>& stopped,
                                 const TPairObserver& observe) {
    source.Seek(sourceFrom);
    const TFramePtr codedPicture(FF.av_frame_alloc()), sourcePicture(FF.av_frame_alloc());
    if (!codedPicture || !sourcePicture) throw FFmpegException("Out of memory comparing pictures");
    auto nextSource = [&] {
        while (source.Next(sourcePicture.get()))
            if (sourcePicture->pts >= sourceFrom) {
                sourcePicture->pts -= sourceFrom;
                return true;
            }
        return false;
    };
    if (!coded.Next(codedPicture.get()) || !nextSource()) return TQualityTally(metric);
    const std::int64_t codedOrigin = codedPicture->pts;
    TPictureComparison comparison(metric, ShapeOf(*codedPicture), ShapeOf(*sourcePicture));
    bool sourceLeft = true, first = true;
    TFramePtr shown; // the source picture shown at the coded picture's time, for observe
    do {
        if (stopped && stopped()) break;
        const std::int64_t time = codedPicture->pts - codedOrigin;
        // The source pictures up to the coded one's time (the first in any case, which the first
        // coded picture shows): the filter pairs it with the last of them.
        while (sourceLeft && (first || sourcePicture->pts <= time + kPairingLead)) {
            first = false;
            comparison.Source(sourcePicture.get());
            if (observe) shown.reset(FF.av_frame_clone(sourcePicture.get()));
            sourceLeft = nextSource();
        }
        codedPicture->pts = time;
        if (observe && shown) observe(*codedPicture, *shown);
        comparison.Coded(codedPicture.get());
    } while (coded.Next(codedPicture.get()));
    comparison.Source(nullptr);
    comparison.Coded(nullptr);
    return comparison.Tally();
}

} // namespace lumavid

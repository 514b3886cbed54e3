// The video thread: decodes the video packets into pictures scaled for the display and queues
// them in the one-slot picture queue.

#include "engine/runtime/FFmpegLogger.h"
#include "preview/pipeline/Playback.h"

#include <chrono>

namespace lumavid {

namespace {

constexpr int ScalerFlags = SWS_BICUBIC;

} // namespace

// While paused (and no single picture is asked for) the thread sleeps; false once aborted.
bool TPlayback::WaitWhilePaused() {
    std::unique_lock lock(FControlLock);
    while (FPaused && !FStep && !FAbort)
        FControlCond.wait_for(lock, std::chrono::milliseconds(10));
    return !FAbort;
}

void TPlayback::VideoLoop() {
    AVCodecContext* codec = FVideo.Codec.get();
    while (WaitWhilePaused()) {
        TQueuedPacket item;
        if (FVideo.Queue.Get(item, true) != TQueueGet::Item) return;
        if (item.Flush) {
            FF.avcodec_flush_buffers(codec);
            FFrameFlush = true;
            continue;
        }
        if (!DecodeVideoPacket(item.Packet.get(), item.Serial)) return;
    }
}

// Sends one packet (an empty one drains the decoder) and queues every picture that comes out;
// false when the thread must end.
bool TPlayback::DecodeVideoPacket(const AVPacket* packet, int serial) {
    AVCodecContext* codec = FVideo.Codec.get();
    FF.avcodec_send_packet(codec, packet);
    const double timeBase = av_q2d(FVideo.Stream->time_base);
    for (;;) {
        TFramePtr frame(FF.av_frame_alloc());
        if (!frame) return false;
        const int r = FF.avcodec_receive_frame(codec, frame.get());
        if (r == AVERROR_EOF) {
            // A seek past the last picture shows the last one.
            if (FSkippedFrame && FSkippedSerial == serial &&
                !ShowDecoded(std::move(FSkippedFrame), FSkippedPts, serial))
                return false;
            FVideoDrainedSerial = serial;
        }
        if (r < 0) return true;
        // A picture without a time follows the one before it (a picture at 0 has a time).
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            FVideoClock = double(frame->best_effort_timestamp) * timeBase;
        const double pts = FVideoClock;
        const AVRational rate = FF.av_guess_frame_rate(FFormat.get(), FVideo.Stream, frame.get());
        const double frameDelay = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
        FVideoClock += frameDelay * (1 + frame->repeat_pict * 0.5);
        // A seek lands on the key frame before its place: the pictures before the place are not
        // shown, so that playing (or the picture shown while paused) starts where the user chose,
        // and the time shown is not earlier than that (a millisecond of timestamp rounding
        // aside).
        if (serial == FSerial && pts < FSeekTarget - 0.001) {
            FSkippedFrame = std::move(frame);
            FSkippedPts = pts;
            FSkippedSerial = serial;
            continue;
        }
        FSkippedFrame.reset();
        if (!ShowDecoded(std::move(frame), pts, serial)) return false;
    }
}

// Queues a decoded picture for the display; a picture of the current serial is the one an open,
// a seek or a single step waits for. False when the thread must end.
bool TPlayback::ShowDecoded(TFramePtr frame, double pts, int serial) {
    if (!QueuePicture(std::move(frame), pts, serial)) return false;
    if (serial != FSerial) return true; // decoded before a seek: not the picture waited for
    {
        std::lock_guard lock(FPictLock);
        FPictReady = true;
    }
    FPictCond.notify_all();
    FStep = false;
    return true;
}

bool TPlayback::QueuePicture(TFramePtr frame, double pts, int serial) {
    const AVRational sar =
        FF.av_guess_sample_aspect_ratio(FFormat.get(), FVideo.Stream, frame.get());
    const double aspect = PictureAspect(FSettings.AspectRatio, sar.num, sar.den, frame->width,
                                        frame->height, FDisplaySize.Width, FDisplaySize.Height);
    std::shared_ptr<TBitmap> bitmap = ScalePicture(*frame, aspect);
    if (!bitmap) {
        GlobalLogger().Log(this, llError, "Cannot initialize the conversion context.");
        return false;
    }
    TQueuedPicture picture{std::move(frame), std::move(bitmap), aspect, pts, FFrameFlush, serial};
    FFrameFlush = false;
    return FPictures.Put(std::move(picture));
}

// The picture at the size of its rectangle in the display (the video size, even, while the
// display size is not known).
std::shared_ptr<TBitmap> TPlayback::ScalePicture(const AVFrame& frame, double aspect) {
    int width = frame.width & ~1, height = frame.height & ~1;
    const TDisplayRect rect = FitDisplayRect(aspect, FDisplaySize.Width, FDisplaySize.Height);
    if (rect.Width >= 2 && rect.Height >= 2) {
        width = rect.Width;
        height = rect.Height;
    }
    if (width <= 0 || height <= 0 || width > TBitmap::kMaxSide || height > TBitmap::kMaxSide)
        return nullptr;
    FScaler.reset(FF.sws_getCachedContext(
        FScaler.release(), frame.width, frame.height, AVPixelFormat(frame.format), width, height,
        AV_PIX_FMT_BGR24, ScalerFlags, nullptr, nullptr, nullptr));
    if (!FScaler) return nullptr;
    auto bitmap = std::make_shared<TBitmap>(width, height);
    std::uint8_t* dst[4] = {bitmap->Bits()};
    int dstStride[4] = {bitmap->Stride()};
    FF.sws_scale(FScaler.get(), frame.data, frame.linesize, 0, frame.height, dst, dstStride);
    return bitmap;
}

} // namespace lumavid

#include "engine/picture/ImageReader.h"

#include "engine/runtime/AVResources.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/io/UnicodeProtocol.h"

#include <cstring>

namespace lumavid {

namespace {

[[noreturn]] void Fail(const std::string& fileName, const std::string& step, int err = 0) {
    std::string message = "Cannot read image \"" + fileName + "\": " + step;
    if (err < 0) message += " (" + AVErrorText(err) + ")";
    throw FFmpegException(message);
}

// An opened decoder; opening and freeing it hold the codec lock.
class TImageDecoder {
public:
    TImageDecoder(const std::string& fileName, const AVCodecParameters* par) {
        const AVCodec* codec = FF.avcodec_find_decoder(par->codec_id);
        if (codec == nullptr) Fail(fileName, "no decoder for its format");
        FContext.reset(FF.avcodec_alloc_context3(codec));
        if (!FContext) Fail(fileName, "out of memory");
        int err = FF.avcodec_parameters_to_context(FContext.get(), par);
        if (err >= 0) {
            TCodecLockGuard lock;
            err = FF.avcodec_open2(FContext.get(), codec, nullptr);
        }
        if (err < 0) Fail(fileName, "cannot open its decoder", err);
    }
    ~TImageDecoder() {
        TCodecLockGuard lock;
        FContext.reset();
    }
    TImageDecoder(const TImageDecoder&) = delete;
    TImageDecoder& operator=(const TImageDecoder&) = delete;

    AVCodecContext* Context() const { return FContext.get(); }

private:
    TCodecContextPtr FContext;
};

// Feeds the stream's packets to the decoder until it gives a picture; false at the end of the
// file without one.
bool DecodeFirstPicture(AVFormatContext* ic, int stream, AVCodecContext* decoder, AVFrame* frame) {
    TPacketPtr packet(FF.av_packet_alloc());
    if (!packet) return false;
    bool flushing = false;
    for (;;) {
        const int got = FF.avcodec_receive_frame(decoder, frame);
        if (got >= 0) return true;
        if (got != AVERROR(EAGAIN) || flushing) return false;
        const int read = FF.av_read_frame(ic, packet.get());
        if (read < 0) {
            flushing = true;
            FF.avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (packet->stream_index == stream)
            FF.avcodec_send_packet(decoder, packet.get()); // a bad packet is skipped
        FF.av_packet_unref(packet.get());
    }
}

// The picture as a 24-bit bitmap. The scaler writes into a frame buffer of the libraries' own
// padding (it may write past the last pixel of a row), which is then copied row by row.
TBitmap ToBitmap(const std::string& fileName, const AVFrame& picture) {
    constexpr AVPixelFormat kBitmapFormat = AV_PIX_FMT_BGR24;
    if (picture.width <= 0 || picture.height <= 0 || picture.width > TBitmap::kMaxSide ||
        picture.height > TBitmap::kMaxSide)
        Fail(fileName, "unsupported picture size");
    TSwsContextPtr scaler(FF.sws_getContext(
        picture.width, picture.height, AVPixelFormat(picture.format), picture.width, picture.height,
        kBitmapFormat, SWS_BICUBIC, nullptr, nullptr, nullptr));
    TFramePtr rgb(FF.av_frame_alloc());
    if (!scaler || !rgb) Fail(fileName, "cannot convert the picture to a bitmap");
    rgb->format = kBitmapFormat;
    rgb->width = picture.width;
    rgb->height = picture.height;
    if (FF.av_frame_get_buffer(rgb.get(), 0) < 0) Fail(fileName, "out of memory");
    FF.sws_scale(scaler.get(), picture.data, picture.linesize, 0, picture.height, rgb->data,
                 rgb->linesize);
    TBitmap bitmap(picture.width, picture.height);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(bitmap.Row(y), rgb->data[0] + std::size_t(y) * rgb->linesize[0],
                    std::size_t(bitmap.Width()) * 3);
    return bitmap;
}

} // namespace

TBitmap ReadImageFile(const std::string& fileName) {
    if (!GlobalLoader().Loaded(ProbeLibraries))
        Fail(fileName, "the media libraries are not loaded");
    // Always through our own reader, with no name for the libraries: the format is then told by
    // the content alone, and names with pattern characters ("%d", "*") are never taken as image
    // sequences.
    TAVIOContextPtr io; // outlives the format context
    int err = OpenUnicodeFile(UnicodePrefix + fileName, AVIO_FLAG_READ, io);
    if (err < 0) Fail(fileName, "cannot open the file", err);
    AVFormatContext* raw = FF.avformat_alloc_context();
    if (raw == nullptr) Fail(fileName, "out of memory");
    raw->pb = io.get();
    err = FF.avformat_open_input(&raw, "", nullptr, nullptr); // frees raw on failure
    if (err < 0) Fail(fileName, "not a known image format", err);
    TInputFormatContextPtr ic(raw);

    const int stream = FF.av_find_best_stream(ic.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) Fail(fileName, "no picture in the file", stream);
    TImageDecoder decoder(fileName, ic->streams[stream]->codecpar);
    TFramePtr frame(FF.av_frame_alloc());
    if (!frame || !DecodeFirstPicture(ic.get(), stream, decoder.Context(), frame.get()))
        Fail(fileName, "cannot decode the picture");

    return ToBitmap(fileName, *frame);
}

std::shared_ptr<const TBitmap> ReadOverlayImage(const std::string& fileName) {
    try {
        auto picture = std::make_shared<const TBitmap>(ReadImageFile(fileName));
        return picture->Empty() ? nullptr : picture;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace lumavid

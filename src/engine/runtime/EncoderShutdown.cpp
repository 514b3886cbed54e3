/*
 * Decides from codec name, media type and frame counter whether a context needs a picture before
 * closing, then builds and sends one; a failure on the way ends the work silently.
 */
#include "engine/runtime/EncoderShutdown.h"

#include "engine/runtime/AVResources.h"

#include <cstring>

namespace lumavid {

namespace {

bool WaitsForAPictureToClose(const AVCodecContext* ctx) {
    return ctx->codec != nullptr && std::strcmp(ctx->codec->name, "libsvtav1") == 0;
}

} // namespace

bool VideoEncoderIsIdle(const AVCodecContext* ctx) {
    return ctx->codec_type == AVMEDIA_TYPE_VIDEO && ctx->frame_number == 0;
}

void PrepareEncoderClose(AVCodecContext* ctx) {
    if (ctx == nullptr || !WaitsForAPictureToClose(ctx) || !VideoEncoderIsIdle(ctx)) return;
    // The buffer allocation below sizes the planes from these values, so they must be set first.
    if (!FF.av_codec_is_encoder(ctx->codec) || ctx->width <= 0 || ctx->height <= 0 ||
        ctx->pix_fmt == AV_PIX_FMT_NONE)
        return;
    TFramePtr blank(FF.av_frame_alloc());
    if (!blank) return;
    blank->format = ctx->pix_fmt;
    blank->width = ctx->width;
    blank->height = ctx->height;
    blank->pts = 0;
    if (FF.av_frame_get_buffer(blank.get(), 0) < 0) return;
    // av_frame_get_buffer leaves the planes uninitialised, and buf slots the format does not use
    // are null.
    for (const AVBufferRef* plane : blank->buf)
        if (plane != nullptr) std::memset(plane->data, 0, plane->size);
    // A context that was never opened refuses the picture, and closes without one.
    FF.avcodec_send_frame(ctx, blank.get());
}

} // namespace lumavid

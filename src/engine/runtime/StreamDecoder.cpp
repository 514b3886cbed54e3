/*
 * Builds a codec context from a stream's parameters, opens it and owns it until destruction.
 * Opening and the destructor's close both run under the codec lock, and a failed allocation,
 * parameter copy or open ends in the same exception.
 */
#include "engine/runtime/StreamDecoder.h"

#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"

namespace lumavid {

TStreamDecoder::TStreamDecoder(const AVCodecParameters& stream, AVRational timeBase,
                               const AVCodec* decoder, const std::string& what, int threads) {
    if (decoder == nullptr) decoder = FF.avcodec_find_decoder(stream.codec_id);
    if (decoder == nullptr) throw FFmpegException("No decoder for " + what);
    FCodec.reset(FF.avcodec_alloc_context3(decoder));
    int code = FCodec ? FF.avcodec_parameters_to_context(FCodec.get(), &stream) : AVERROR(ENOMEM);
    if (code >= 0) {
        FCodec->pkt_timebase = timeBase;
        FCodec->thread_count = threads;
        TCodecLockGuard lock;
        code = FF.avcodec_open2(FCodec.get(), decoder, nullptr);
    }
    if (code < 0) {
        FCodec.reset();
        throw FFmpegException("Cannot open the decoder of " + what + ": " + AVErrorText(code));
    }
}

TStreamDecoder::~TStreamDecoder() {
    // The explicit reset closes the decoder while the guard is held; left to the member's own
    // destruction, it would close after the guard's release.
    TCodecLockGuard lock;
    FCodec.reset();
}

} // namespace lumavid

#pragma once

// An opened decoder of one stream of an input, closed under the codec lock when it goes.

#include "engine/runtime/AVResources.h"

#include <string>

namespace lumavid {

class TStreamDecoder {
public:
    // decoder: the one chosen by name, or null for the stream's own; timeBase: that of the
    // packets. Raises FFmpegException naming what (e.g. "the audio to measure") when there is
    // none or it cannot be opened.
    TStreamDecoder(const AVCodecParameters& stream, AVRational timeBase, const AVCodec* decoder,
                   const std::string& what, int threads = 1);
    ~TStreamDecoder();
    TStreamDecoder(const TStreamDecoder&) = delete;
    TStreamDecoder& operator=(const TStreamDecoder&) = delete;

    AVCodecContext* Context() const { return FCodec.get(); }

private:
    TCodecContextPtr FCodec;
};

} // namespace lumavid

#pragma once

// What the probe holds of the libraries (engine inside; AVProbe.h keeps these out of its users).

#include "engine/io/UnicodeProtocol.h"
#include "engine/picture/RGBConvert.h"
#include "engine/probe/AVProbe.h"
#include "engine/probe/RecentPictures.h"
#include "engine/runtime/AVResources.h"

namespace lumavid {

// An input the probe opened itself. The custom I/O of a "unicode" name outlives the context.
struct TCustomAVProbe::TOwnedInput {
    TAVIOContextPtr IO;
    TInputFormatContextPtr Context;
};

struct TAVProbe::TDecoder {
    TCodecContextPtr Codec;
    TRGBConvertContext RGBContext;
    TFramePtr Frame;  // receives the decoder's pictures
    TFramePtr Latest; // the picture the decoder gave last
    TPacketPtr Packet;
    TAVBufferPtr Buffer;
    int BufferSize = 0;
    TRecentPictures Recent; // the decoder's pictures since its last key frame
};

} // namespace lumavid

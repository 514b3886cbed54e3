/*
 * Judges from the fields of the opened container alone, reading no packets, whether the duration
 * and the basic codec parameters are known; a single stream that falls short makes the whole
 * answer false.
 */
#include "preview/pipeline/HeaderFacts.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace lumavid {

namespace {

bool StreamDescribed(const AVCodecParameters& codec) {
    if (codec.codec_id == AV_CODEC_ID_NONE) return false;
    switch (codec.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return codec.width > 0 && codec.height > 0;
    case AVMEDIA_TYPE_AUDIO:
        return codec.sample_rate > 0 && codec.ch_layout.nb_channels > 0;
    default:
        // Subtitles, data and other kinds need only a known codec id.
        return true;
    }
}

} // namespace

bool HeaderDescribesStreams(const AVFormatContext& input) {
    if ((input.ctx_flags & AVFMTCTX_NOHEADER) || input.duration == AV_NOPTS_VALUE ||
        input.duration <= 0 || input.nb_streams == 0)
        return false;
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (!StreamDescribed(*input.streams[i]->codecpar)) return false;
    return true;
}

} // namespace lumavid

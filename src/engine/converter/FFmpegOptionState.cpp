#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"

namespace lumavid {

void TFFOptions::Init() {
    Clear();
    for (int type = 0; type < AVMEDIA_TYPE_NB; ++type) {
        avcodec_opts[type].reset(FF.avcodec_alloc_context3(nullptr));
        if (!avcodec_opts[type]) throw FFmpegException("avcodec_alloc_context3 failed");
        avcodec_opts[type]->codec_type = static_cast<AVMediaType>(type);
    }
    avformat_opts.reset(FF.avformat_alloc_context());
    sws_opts.reset(FF.sws_alloc_context());
    if (!avformat_opts || !sws_opts) throw FFmpegException("avformat_alloc_context failed");
}

void TFFOptions::Clear() {
    for (auto& ctx : avcodec_opts)
        ctx.reset();
    avformat_opts.reset();
    sws_opts.reset();
    opt_names.clear();
    for (auto& dict : codec_private)
        dict.reset();
    format_private.reset();
}

TCustomFFmpeg::TCustomFFmpeg() = default;

TCustomFFmpeg::~TCustomFFmpeg() = default;

void TCustomFFmpeg::ResetOptionState() {
    static_cast<TOptionState&>(*this) = TOptionState{};
    FOptions.Init();
}

} // namespace lumavid

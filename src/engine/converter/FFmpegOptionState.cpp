/*
 * Resets a converter's option state in two halves: plain fields by assigning a default-constructed
 * value, library contexts by freeing and reallocating them. Init makes the codec and format
 * contexts at once, but the scaler context stays null until ScalerOptions is called, so
 * ScalerFlags checks for null.
 */
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"

namespace lumavid {

void TFFOptions::Init() {
    Clear();
    for (int type = 0; type < AVMEDIA_TYPE_NB; ++type) {
        avcodec_opts[type].reset(FF.avcodec_alloc_context3(nullptr));
        if (!avcodec_opts[type]) throw FFmpegException("avcodec_alloc_context3 failed");
        // Allocated without a codec, a context has an unknown media type until it is set here.
        avcodec_opts[type]->codec_type = static_cast<AVMediaType>(type);
    }
    avformat_opts.reset(FF.avformat_alloc_context());
    if (!avformat_opts) throw FFmpegException("avformat_alloc_context failed");
}

bool TFFOptions::IsScalerOption(const std::string& name) {
    // The class pointer's address passes for an object whose first member is its AVClass, so no
    // scaler context is needed.
    const AVClass* scalerClass = FF.sws_get_class();
    return FF.av_opt_find(&scalerClass, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) !=
           nullptr;
}

SwsContext* TFFOptions::ScalerOptions() {
    if (!sws_opts) {
        sws_opts.reset(FF.sws_alloc_context());
        if (!sws_opts) throw FFmpegException("sws_alloc_context failed");
    }
    return sws_opts.get();
}

unsigned TFFOptions::ScalerFlags(unsigned fallback) const {
    int64_t flags = fallback;
    if (sws_opts && FF.av_opt_get_int(sws_opts.get(), "sws_flags", 0, &flags) >= 0)
        return static_cast<unsigned>(flags);
    return fallback;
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
    // Assigns only the base subobject; FOptions lies outside it and needs its own Init.
    static_cast<TOptionState&>(*this) = TOptionState{};
    FOptions.Init();
}

} // namespace lumavid

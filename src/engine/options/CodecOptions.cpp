// Library options given by name: set on the option contexts (or, for options private to a codec or
// format, checked against it) and remembered until real contexts are made.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/options/LegacyOptions.h"
#include "base/TextParse.h"

namespace lumavid {

namespace {

// Option flags each media type's option context answers to, indexed by AVMediaType.
constexpr int TypeOptionFlags[AVMEDIA_TYPE_NB] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM,
                                                  0, AV_OPT_FLAG_SUBTITLE_PARAM, 0};

// "b" is the video bit rate in the option vocabulary ("ab" is the audio one); the current libraries
// let it reach audio encoders as well.
bool SkipForType(const std::string& name, int type) {
    return name == "b" && type != AVMEDIA_TYPE_VIDEO;
}

std::string OptionText(void* obj, const char* name) {
    uint8_t* text = nullptr;
    if (FF.av_opt_get(obj, name, 0, &text) < 0 || text == nullptr) return {};
    std::string result(reinterpret_cast<char*>(text));
    FF.av_free(text);
    return result;
}

bool HasOption(const AVClass* const* cls, const std::string& name) {
    return *cls != nullptr && FF.av_opt_find(const_cast<const AVClass**>(cls), name.c_str(),
                                             nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// Sets value on a private option object after replaying the value remembered so far, so that flag
// additions ("+a" then "+b") accumulate; gives the resulting text, or false when refused.
bool TrySetPrivate(void* privData, const TDictionaryPtr& remembered, const std::string& name,
                   const std::string& value, std::string& result) {
    if (const AVDictionaryEntry* e = FF.av_dict_get(remembered.get(), name.c_str(), nullptr, 0))
        FF.av_opt_set(privData, name.c_str(), e->value, 0);
    if (FF.av_opt_set(privData, name.c_str(), value.c_str(), 0) < 0) return false;
    result = OptionText(privData, name.c_str());
    return true;
}

// Sets every entry on target that target has with all of flags.
void SetWithFlags(void* target, const AVDictionary* options, int flags) {
    const AVDictionaryEntry* e = nullptr;
    while ((e = FF.av_dict_get(options, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        const AVOption* o = FF.av_opt_find(target, e->key, nullptr, 0, AV_OPT_SEARCH_CHILDREN);
        if (o != nullptr && (o->flags & flags) == flags)
            FF.av_opt_set(target, e->key, e->value, AV_OPT_SEARCH_CHILDREN);
    }
}

const std::optional<std::string>& CodecNameOf(const TOptionState& s, AVMediaType type) {
    return type == AVMEDIA_TYPE_VIDEO   ? s.Fvideo_codec_name
           : type == AVMEDIA_TYPE_AUDIO ? s.Faudio_codec_name
                                        : s.Fsubtitle_codec_name;
}

} // namespace

bool TCustomFFmpeg::SetCodecOption(const std::string& name, const std::string& value) {
    const std::string n = TrimText(name), v = TrimText(value);
    if (n.empty() || v.empty()) return false;
    std::vector<TOptionSetting> settings;
    if (!TranslateLegacyOption(n, v, settings)) return SetCurrentOption(n, v);
    for (const TOptionSetting& setting : settings) {
        if (setting.name.empty()) {
            GlobalLogger().Log(this, llInfo,
                               "Option " + setting.value +
                                   " has no successor in the installed libraries; skipped");
        } else if (!SetCurrentOption(setting.name, setting.value)) {
            return false;
        }
    }
    return true;
}

// One option by its current name: generic contexts first, then the private options of the codecs
// and formats in play.
bool TCustomFFmpeg::SetCurrentOption(const std::string& name, const std::string& value) {
    bool matched = false;
    bool ok = SetGenericOption(name, value, matched);
    if (!matched) ok = SetPrivateCodecOption(name, value, matched);
    if (!matched) ok = SetPrivateFormatOption(name, value, matched);
    if (!matched) return false;
    if (!ok) {
        FF.av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(),
                  name.c_str());
        return false;
    }
    if (FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO]->debug != 0 || FOptions.avformat_opts->debug != 0)
        GlobalLogger().SetLogLevel(llDebug);
    return true;
}

bool TCustomFFmpeg::SetGenericOption(const std::string& name, const std::string& value,
                                     bool& matched) {
    unsigned contexts = 0;
    std::string canonical = name;
    auto trySet = [&](void* ctx, const std::string& optName, unsigned bit) {
        matched = true;
        canonical = optName;
        if (FF.av_opt_set(ctx, optName.c_str(), value.c_str(), 0) < 0) return false;
        contexts |= bit;
        return true;
    };
    bool ok = true;
    for (int type = 0; type < AVMEDIA_TYPE_NB && ok; ++type) {
        if (SkipForType(name, type)) continue;
        AVCodecContext* ctx = FOptions.avcodec_opts[type].get();
        if (FF.av_opt_find(ctx, name.c_str(), nullptr, TypeOptionFlags[type], 0) != nullptr)
            ok = trySet(ctx, name, 1u << type);
    }
    if (!matched && FF.av_opt_find(FOptions.avformat_opts.get(), name.c_str(), nullptr, 0, 0))
        ok = trySet(FOptions.avformat_opts.get(), name, TFFOptions::FormatContextBit);
    if (!matched && TFFOptions::IsScalerOption(name))
        ok = trySet(FOptions.ScalerOptions(), name, TFFOptions::ScalerContextBit);
    if (!matched && name.size() > 1 && (name[0] == 'a' || name[0] == 'v' || name[0] == 's')) {
        const int type = name[0] == 'a'   ? AVMEDIA_TYPE_AUDIO
                         : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO
                                          : AVMEDIA_TYPE_SUBTITLE;
        AVCodecContext* ctx = FOptions.avcodec_opts[type].get();
        const std::string rest = name.substr(1);
        if (FF.av_opt_find(ctx, rest.c_str(), nullptr, 0, 0) != nullptr)
            ok = trySet(ctx, rest, 1u << type);
    }
    if (matched && ok) {
        for (auto& remembered : FOptions.opt_names) {
            if (remembered.name == canonical) {
                remembered.contexts |= contexts;
                return true;
            }
        }
        FOptions.opt_names.push_back({canonical, contexts});
    }
    return ok;
}

// The codecs whose private options a name of this type may belong to: the one named for the type,
// or every installed codec of the type while none is named.
std::vector<const AVCodec*> TCustomFFmpeg::CodecsInPlay(AVMediaType type) const {
    std::vector<const AVCodec*> codecs;
    if (const std::optional<std::string>& name = CodecNameOf(*this, type)) {
        for (bool encoder : {true, false})
            if (const AVCodec* codec = ResolveCodecName(*name, encoder).codec)
                codecs.push_back(codec);
        return codecs;
    }
    void* it = nullptr;
    while (const AVCodec* codec = FF.av_codec_iterate(&it))
        if (codec->type == type && codec->priv_class != nullptr) codecs.push_back(codec);
    return codecs;
}

// A value one codec refuses may suit another codec that has an option of the same name: the first
// codec in play that takes it wins.
bool TCustomFFmpeg::SetPrivateCodecOption(const std::string& name, const std::string& value,
                                          bool& matched) {
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE}) {
        for (const AVCodec* codec : CodecsInPlay(type)) {
            if (!HasOption(&codec->priv_class, name)) continue;
            matched = true;
            TCodecContextPtr ctx(FF.avcodec_alloc_context3(codec));
            std::string result;
            if (ctx && ctx->priv_data != nullptr &&
                TrySetPrivate(ctx->priv_data, FOptions.codec_private[type], name, value, result)) {
                SetDictionaryEntry(FOptions.codec_private[type], name.c_str(), result.c_str());
                return true;
            }
        }
    }
    return false;
}

// Private options of the format named by "f", or of any format while none is named. Muxer
// options are checked on a muxer context; demuxers make their private data only when they open,
// so their options are checked by name and their values when the input is opened.
bool TCustomFFmpeg::SetPrivateFormatOption(const std::string& name, const std::string& value,
                                           bool& matched) {
    const char* asked = Flast_asked_format.empty() ? nullptr : Flast_asked_format.c_str();
    auto muxerMatches = [&](const AVOutputFormat* fmt) {
        return fmt != nullptr && fmt->priv_class != nullptr && HasOption(&fmt->priv_class, name);
    };
    const AVOutputFormat* muxer = nullptr;
    if (asked != nullptr) {
        muxer = FF.av_guess_format(asked, nullptr, nullptr);
        if (!muxerMatches(muxer)) muxer = nullptr;
    } else {
        void* it = nullptr;
        while ((muxer = FF.av_muxer_iterate(&it)) != nullptr && !muxerMatches(muxer)) {
        }
    }
    if (muxer != nullptr) {
        matched = true;
        AVFormatContext* raw = nullptr;
        if (FF.avformat_alloc_output_context2(&raw, muxer, nullptr, nullptr) < 0) return false;
        TOutputFormatContextPtr ctx(raw);
        std::string result;
        if (!TrySetPrivate(ctx->priv_data, FOptions.format_private, name, value, result))
            return false;
        SetDictionaryEntry(FOptions.format_private, name.c_str(), result.c_str());
        return true;
    }
    const AVInputFormat* demuxer = nullptr;
    if (asked != nullptr) {
        demuxer = FF.av_find_input_format(asked);
        if (demuxer != nullptr && !HasOption(&demuxer->priv_class, name)) demuxer = nullptr;
    } else {
        void* it = nullptr;
        while ((demuxer = FF.av_demuxer_iterate(&it)) != nullptr &&
               !HasOption(&demuxer->priv_class, name)) {
        }
    }
    if (demuxer == nullptr) return false;
    matched = true;
    SetDictionaryEntry(FOptions.format_private, name.c_str(), value.c_str());
    return true;
}

TDictionaryPtr TCustomFFmpeg::RememberedOptions(AVMediaType type, int flags) const {
    const bool format = type == AVMEDIA_TYPE_UNKNOWN;
    void* optionContext = format ? static_cast<void*>(FOptions.avformat_opts.get())
                                 : static_cast<void*>(FOptions.avcodec_opts[type].get());
    const unsigned bit = format ? TFFOptions::FormatContextBit : 1u << type;
    TDictionaryPtr result;
    for (const auto& remembered : FOptions.opt_names) {
        if ((remembered.contexts & bit) == 0) continue;
        const AVOption* o =
            FF.av_opt_find(optionContext, remembered.name.c_str(), nullptr, flags, 0);
        if (o != nullptr)
            SetDictionaryEntry(result, remembered.name.c_str(),
                               OptionText(optionContext, remembered.name.c_str()).c_str());
    }
    const TDictionaryPtr& privateOptions =
        format ? FOptions.format_private : FOptions.codec_private[type];
    const AVDictionaryEntry* e = nullptr;
    while ((e = FF.av_dict_get(privateOptions.get(), "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr)
        SetDictionaryEntry(result, e->key, e->value);
    return result;
}

void TCustomFFmpeg::ApplyRememberedOptions(AVCodecContext* target, AVMediaType type,
                                           int flags) const {
    TDictionaryPtr options = RememberedOptions(type, flags);
    SetWithFlags(target, options.get(), flags);
}

void TCustomFFmpeg::ApplyRememberedOptions(AVFormatContext* target, int flags) const {
    TDictionaryPtr options = RememberedOptions(AVMEDIA_TYPE_UNKNOWN, flags);
    SetWithFlags(target, options.get(), flags);
}

} // namespace lumavid

// Encoders' private data set aside while a task waits for its run.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"

namespace lumavid {

namespace {

constexpr char kKeyValueSeparator = '=';
constexpr char kPairSeparator = ':';

// A stream copy has no encoder to park. The priv_class test matters because the option calls read
// private data through the AVClass pointer at its start, which an encoder without one does not
// have.
bool HasPrivateData(const TOutputStreamSetup& stream) {
    const AVCodecContext* ctx = stream.codec.get();
    return !stream.stream_copy && ctx != nullptr && ctx->codec != nullptr &&
           ctx->codec->priv_class != nullptr && ctx->priv_data != nullptr;
}

} // namespace

// In join mode Foutput_files holds the same output once per input, so a stream can come up again;
// the parked text makes the later visits skip it.
void TCustomFFmpeg::ParkEncoders() {
    for (const auto& output : Foutput_files)
        for (TOutputStreamSetup& stream : output->streams) {
            if (stream.parked_private_options || !HasPrivateData(stream)) continue;
            AVCodecContext* ctx = stream.codec.get();
            char* text = nullptr;
            // Only options that differ from their defaults are written, as key=value pairs joined
            // by colons. That is enough because UnparkEncoders starts from private data holding
            // the defaults.
            if (FF.av_opt_serialize(ctx->priv_data, 0, AV_OPT_SERIALIZE_SKIP_DEFAULTS, &text,
                                    kKeyValueSeparator, kPairSeparator) < 0)
                continue; // kept as it is
            stream.parked_private_options = text;
            FF.av_free(text);
            // Strings and other values the options own must go first, while the block that points
            // to them still exists.
            FF.av_opt_free(ctx->priv_data);
            FF.av_freep(&ctx->priv_data);
        }
}

void TCustomFFmpeg::UnparkEncoders() {
    for (const auto& output : Foutput_files)
        for (TOutputStreamSetup& stream : output->streams) {
            if (!stream.parked_private_options) continue;
            AVCodecContext* ctx = stream.codec.get();
            // A context made for the same encoder hands over private data set to its defaults.
            TCodecContextPtr fresh(FF.avcodec_alloc_context3(ctx->codec));
            if (!fresh || fresh->priv_data == nullptr)
                throw FFmpegException("avcodec_alloc_context3 failed");
            // Parking left ctx->priv_data null, so the swap leaves fresh with nothing to free.
            std::swap(ctx->priv_data, fresh->priv_data);
            const char keyValue[] = {kKeyValueSeparator, '\0'};
            const char pairs[] = {kPairSeparator, '\0'};
            AVDictionary* options = nullptr;
            const int parsed = FF.av_dict_parse_string(
                &options, stream.parked_private_options->c_str(), keyValue, pairs, 0);
            // The call removes the entries it applies and replaces the dictionary pointer, so
            // notTaken may take ownership only afterwards.
            const int set = parsed < 0 ? parsed : FF.av_opt_set_dict(ctx->priv_data, &options);
            const TDictionaryPtr notTaken(options); // read-only options the encoder reports
            if (set < 0) throw FFmpegException("the encoder's options could not be set again");
            stream.parked_private_options.reset();
        }
}

} // namespace lumavid

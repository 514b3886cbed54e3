// Adding video, audio and subtitle streams to an output from the option state. Each consumes its
// kind's codec name, stream-copy flag, language, bitstream filters and disable flag.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace lumavid {

namespace {

// Adds no metadata entry for an empty language. The option is cleared either way, so the next
// stream of this kind does not inherit it.
void SetLanguage(AVStream* st, std::string& language) {
    if (!language.empty()) FF.av_dict_set(&st->metadata, "language", language.c_str(), 0);
    language.clear();
}

// Per-frame-range rate control: "start,end,q" entries separated by "/". q > 0 forces that
// quantiser, q <= 0 scales the quality by -q/100.
std::vector<RcOverride> ParseRcOverride(const std::string& text) {
    // For example "0,99,4/100,200,-50" gives two entries: frames 0 to 99 with qscale 4 and factor
    // 1.0, then frames 100 to 200 with qscale 0 and factor 0.5. An empty text throws, because its
    // first number has no digits.
    std::vector<RcOverride> entries;
    const char* p = text.c_str();
    while (p != nullptr) {
        int values[3];
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            values[i] = static_cast<int>(std::strtol(p, &end, 10));
            // No digits leave end at p. The first two numbers must also be followed by some
            // character, since the next step moves to end + 1 and would otherwise pass the
            // terminating null; the third number may end the text.
            if (end == p || (i < 2 && *end == '\0'))
                throw FFmpegException("error parsing rc_override");
            p = i < 2 ? end + 1 : end;
        }
        RcOverride entry{};
        entry.start_frame = values[0];
        entry.end_frame = values[1];
        entry.qscale = values[2] > 0 ? values[2] : 0;
        entry.quality_factor = values[2] > 0 ? 1.0f : -values[2] / 100.0f;
        entries.push_back(entry);
        // Null here means the last entry was read and ends the loop. A text that ends in "/" goes
        // round once more and throws for want of a number.
        p = std::strchr(p, '/');
        if (p != nullptr) ++p;
    }
    return entries;
}

void SetRcOverride(const std::vector<RcOverride>& entries, AVCodecContext* enc) {
    // The table comes from av_malloc because the codec context owns it from here on and releases
    // it with the library's own free. It is allocated and filled before the old one goes, so a
    // failed allocation leaves the context with its previous table and count.
    auto* table = static_cast<RcOverride*>(FF.av_malloc(entries.size() * sizeof(RcOverride)));
    if (table == nullptr) throw FFmpegException("av_malloc failed");
    std::copy(entries.begin(), entries.end(), table);
    FF.av_freep(&enc->rc_override);
    enc->rc_override = table;
    enc->rc_override_count = static_cast<int>(entries.size());
}

// The caller hands the copy to a codec context, which frees it, hence av_malloc. There is room for
// 64 coefficients, so the matrix must not hold more.
uint16_t* CopyMatrix(const TQuantMatrix& matrix) {
    auto* copy = static_cast<uint16_t*>(FF.av_malloc(sizeof(uint16_t) * 64));
    if (copy == nullptr) throw FFmpegException("av_malloc failed");
    std::copy(matrix.begin(), matrix.end(), copy);
    return copy;
}

// The rate the encoder works at: the nearest of its list, when it has one (unless the rate is
// forced); an encoder that stores the rate in 16-bit fields (MPEG-4 Part 2) gets the nearest
// rate whose terms fit them. 25 when no rate is known.
AVRational EncoderFrameRate(const AVCodec* codec, AVRational rate, bool forced) {
    // Comes first, so the list search and the term limit below work on a positive rate.
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    if (codec->supported_framerates != nullptr && !forced)
        return codec->supported_framerates[FF.av_find_nearest_q_idx(rate,
                                                                    codec->supported_framerates)];
    constexpr int kMpeg4MaxTerm = 65535;
    // A forced rate skips the encoder's list but not this limit. 30000/1001 passes unchanged,
    // while 120000/4000 has too large a numerator and is reduced to 30/1.
    if (codec->id == AV_CODEC_ID_MPEG4 && (rate.num > kMpeg4MaxTerm || rate.den > kMpeg4MaxTerm))
        FF.av_reduce(&rate.num, &rate.den, rate.num, rate.den, kMpeg4MaxTerm);
    return rate;
}

// The list must not be null and must finish with the value end. That terminator is not compared,
// so a search for end itself returns false.
template <typename T> bool ListContains(const T* list, T value, T end) {
    for (; *list != end; ++list)
        if (*list == value) return true;
    return false;
}

} // namespace

// The encoder is chosen before the stream is added, so that a failure leaves the output as it was.
TOutputStreamSetup& TCustomFFmpeg::AddOutputStream(TOutputFile& output, AVMediaType type,
                                                   std::optional<std::string>& codecName,
                                                   int streamCopy,
                                                   std::vector<std::string>& bitstreamFilters,
                                                   uint32_t codecTag) {
    TCodecChoice choice;
    if (!streamCopy) {
        // A named codec that cannot be used throws with the text FindCodec left in FLastErrMsg.
        // Without a name the encoder is the default of the output format, guessed with the help of
        // the output's file name.
        if (codecName) {
            if (!FindCodec(*codecName, type, true, choice)) throw FFmpegException(FLastErrMsg);
        } else {
            const AVCodecID id =
                FF.av_guess_codec(output.ctx->oformat, nullptr, output.ctx->url, nullptr, type);
            choice.codec = FF.avcodec_find_encoder(id);
            if (choice.codec == nullptr)
                throw FFmpegException(std::string("Unknown encoder '") + FF.avcodec_get_name(id) +
                                      "'");
        }
    }
    // The context is allocated first, and no stream is requested when that fails, because a stream
    // added to the output context cannot be taken back here.
    TCodecContextPtr enc(FF.avcodec_alloc_context3(choice.codec));
    AVStream* st = enc ? FF.avformat_new_stream(output.ctx.get(), nullptr) : nullptr;
    if (st == nullptr) {
        codecName.reset();
        throw FFmpegException("Could not alloc stream");
    }
    enc->codec_type = type;
    // A tag given by the caller wins over the one that came with the codec choice.
    enc->codec_tag = codecTag != 0 ? codecTag : choice.codec_tag;
    if (choice.successor && (choice.codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
        enc->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL; // stands for a stable older one
    st->codecpar->codec_type = type;

    TOutputStreamSetup setup;
    setup.st = st;
    setup.stream_copy = streamCopy != 0;
    setup.encoder = choice.codec;
    setup.codec = std::move(enc);
    // The filters belong to this stream alone. The option list is cleared explicitly, as a
    // moved-from vector has no guaranteed content.
    setup.bitstream_filters = std::move(bitstreamFilters);
    bitstreamFilters.clear();
    output.streams.push_back(std::move(setup));
    // Pushed together with the stream, so this list gains one entry per added stream, in the order
    // of adding.
    Foutput_codecs.push_back(choice.codec);
    // The reference points into output.streams, so adding another stream may invalidate it.
    return output.streams.back();
}

// Encoders of subsampled chroma take only whole chroma samples: a picture size that is not
// (odd sizes for 4:2:0) is rounded down to one that is. The display aspect stays as it was.
void TCustomFFmpeg::FitPictureToChroma(AVPixelFormat format) {
    const AVPixFmtDescriptor* desc = FF.av_pix_fmt_desc_get(format);
    if (desc == nullptr) return;
    // The shifts turn the chroma subsampling into a step in pixels: 4:2:0 has 1 and 1, so both
    // steps are 2 and 853x480 becomes 852x480. A size below the step is left alone, since rounding
    // it down would give 0.
    const int stepW = 1 << desc->log2_chroma_w, stepH = 1 << desc->log2_chroma_h;
    if (Fframe_width >= stepW) Fframe_width -= Fframe_width % stepW;
    if (Fframe_height >= stepH) Fframe_height -= Fframe_height % stepH;
}

// The sample aspect ratio that shows the picture with the display aspect of the option state.
AVRational TCustomFFmpeg::CopyAspect() const {
    // A 720x576 picture with a 16:9 display aspect gives 1.778 * 576 / 720 = 1.422, about 64/45.
    // Without a picture size the picture is taken as 4:3, so a 4:3 display aspect gives square
    // pixels.
    const double sar = Fframe_width != 0 && Fframe_height != 0
                           ? double(Fframe_aspect_ratio) * Fframe_height / Fframe_width
                           : double(Fframe_aspect_ratio) * 3 / 4;
    return FF.av_d2q(sar, 255);
}

void TCustomFFmpeg::NewVideoStream(TOutputFile& output) {
    std::vector<RcOverride> overrides; // read first: a malformed text must not leave a stream
    if (!Fvideo_stream_copy && Fvideo_rc_override_string)
        overrides = ParseRcOverride(*Fvideo_rc_override_string);
    TOutputStreamSetup& stream =
        AddOutputStream(output, AVMEDIA_TYPE_VIDEO, Fvideo_codec_name, Fvideo_stream_copy,
                        Fvideo_bitstream_filters, Fvideo_codec_tag);
    if (Fquality_target) CheckQualityEncoder(stream);
    AVCodecContext* enc = stream.codec.get();
    AVCodecContext* opts = FOptions.avcodec_opts[AVMEDIA_TYPE_VIDEO].get();
    const bool formatWants = output.ctx->oformat->flags & AVFMT_GLOBALHEADER;
    // Bit 0 demands global headers and bit 1 local ones. Only a value of 0 follows the container's
    // wish, so 2 gives local headers even for a format that wants global ones. Each flag goes into
    // this encoder and into the video option context.
    if ((Fvideo_global_header & 1) || (Fvideo_global_header == 0 && formatWants)) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        opts->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (Fvideo_global_header & 2) {
        enc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
        opts->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    }
    // A copied stream has no encoder to configure; it needs just the sample aspect, set alike on
    // the context and the stream.
    if (stream.stream_copy)
        enc->sample_aspect_ratio = stream.st->sample_aspect_ratio = CopyAspect();
    else
        SetupVideoEncoder(stream, overrides);
    SetLanguage(stream.st, Fvideo_language);
    // Reached only when nothing above threw. The next video stream then starts enabled, encoded
    // and without a named codec.
    Fvideo_disable = false;
    Fvideo_codec_name.reset();
    Fvideo_stream_copy = 0;
}

void TCustomFFmpeg::SetupVideoEncoder(TOutputStreamSetup& stream,
                                      const std::vector<RcOverride>& overrides) {
    AVCodecContext* enc = stream.codec.get();
    const AVCodec* codec = stream.encoder;
    // Applied first, so that the explicit settings of the option state below overwrite remembered
    // values of the same fields.
    ApplyRememberedOptions(enc, AVMEDIA_TYPE_VIDEO,
                           AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    const AVRational rate = EncoderFrameRate(codec, Fframe_rate, Fforce_fps);
    enc->framerate = rate;
    // The inverse of the rate makes one tick last one picture: 30000/1001 gives 1001/30000.
    enc->time_base = AVRational{rate.den, rate.num};
    stream.st->time_base = enc->time_base;

    enc->pix_fmt = Fframe_pix_fmt;
    // The wanted format is kept when the encoder lists it or publishes no list. Otherwise the
    // first listed format is taken, and YUV420P when there is neither a wish nor a list.
    if (codec->pix_fmts != nullptr &&
        (enc->pix_fmt == AV_PIX_FMT_NONE ||
         !ListContains(codec->pix_fmts, enc->pix_fmt, AV_PIX_FMT_NONE)))
        enc->pix_fmt = codec->pix_fmts[0];
    else if (enc->pix_fmt == AV_PIX_FMT_NONE)
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // Must follow the choice of pixel format, which decides the rounding, and precede the lines
    // that read the picture size. The sample aspect is worked out from the rounded picture without
    // its padding.
    FitPictureToChroma(enc->pix_fmt);
    enc->width = Fframe_width + Fframe_padleft + Fframe_padright;
    enc->height = Fframe_height + Fframe_padtop + Fframe_padbottom;
    enc->sample_aspect_ratio = stream.st->sample_aspect_ratio = CopyAspect();

    if (Fintra_only) enc->gop_size = 0;
    if (Fvideo_qscale != 0 || Fsame_quality) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        // Converts a quantiser to the library's lambda units: 2 * 118 = 236. Fsame_quality with no
        // quantiser sets the flag with a quality of 0.
        enc->global_quality = static_cast<int>(FF_QP2LAMBDA * Fvideo_qscale);
    }
    if (Fintra_matrix) enc->intra_matrix = CopyMatrix(*Fintra_matrix);
    if (Finter_matrix) enc->inter_matrix = CopyMatrix(*Finter_matrix);
    if (!overrides.empty()) SetRcOverride(overrides, enc);
    // Fills in only what the remembered options left at 0: the buffer starts three quarters full,
    // for example 750000 of 1000000 bits.
    if (enc->rc_initial_buffer_occupancy == 0)
        enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
    // The encoder counts the precision from 8 bits, so 8 is stored as 0 and 10 as 2.
    enc->intra_dc_precision = Fintra_dc_precision - 8;
    if (Fdo_psnr) enc->flags |= AV_CODEC_FLAG_PSNR;
    if (Fdo_pass == 1)
        enc->flags |= AV_CODEC_FLAG_PASS1;
    else if (Fdo_pass == 2)
        enc->flags |= AV_CODEC_FLAG_PASS2;
}

void TCustomFFmpeg::NewAudioStream(TOutputFile& output) {
    TOutputStreamSetup& stream =
        AddOutputStream(output, AVMEDIA_TYPE_AUDIO, Faudio_codec_name, Faudio_stream_copy,
                        Faudio_bitstream_filters, Faudio_codec_tag);
    AVCodecContext* enc = stream.codec.get();
    if (output.ctx->oformat->flags & AVFMT_GLOBALHEADER) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        FOptions.avcodec_opts[AVMEDIA_TYPE_AUDIO]->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (stream.stream_copy) {
        // A layout may own memory, so the old one is released before the default for the channel
        // count is written over it.
        FF.av_channel_layout_uninit(&enc->ch_layout);
        FF.av_channel_layout_default(&enc->ch_layout, Faudio_channels);
    } else {
        SetupAudioEncoder(stream);
    }
    // Set after the encoder setup, so the rate of the option state wins over a remembered one. The
    // time base makes one tick one sample.
    enc->sample_rate = Faudio_sample_rate;
    enc->time_base = AVRational{1, Faudio_sample_rate};
    stream.st->time_base = enc->time_base;
    SetLanguage(stream.st, Faudio_language);
    Faudio_disable = false;
    Faudio_codec_name.reset();
    Faudio_stream_copy = 0;
}

void TCustomFFmpeg::SetupAudioEncoder(TOutputStreamSetup& stream) {
    AVCodecContext* enc = stream.codec.get();
    const AVCodec* codec = stream.encoder;
    ApplyRememberedOptions(enc, AVMEDIA_TYPE_AUDIO,
                           AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    if (Faudio_qscale > AudioQScaleNotSet) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = static_cast<int>(FF_QP2LAMBDA * Faudio_qscale);
    }
    FF.av_channel_layout_uninit(&enc->ch_layout);
    const uint64_t mask = static_cast<uint64_t>(Fchannel_layout);
    // The mask counts only when it names as many channels as are wanted: 0x3F has six bits and
    // serves 6 channels. If the count has since been set to 2, the default stereo layout is used
    // instead.
    if (mask != 0 && std::popcount(mask) == Faudio_channels)
        FF.av_channel_layout_from_mask(&enc->ch_layout, mask);
    else
        FF.av_channel_layout_default(&enc->ch_layout, Faudio_channels);
    enc->sample_fmt = Faudio_sample_fmt;
    // An encoder without a list keeps the wanted sample format as it is.
    if (codec->sample_fmts != nullptr &&
        (enc->sample_fmt == AV_SAMPLE_FMT_NONE ||
         !ListContains(codec->sample_fmts, enc->sample_fmt, AV_SAMPLE_FMT_NONE)))
        enc->sample_fmt = codec->sample_fmts[0];
}

void TCustomFFmpeg::NewSubtitleStream(TOutputFile& output) {
    TOutputStreamSetup& stream =
        AddOutputStream(output, AVMEDIA_TYPE_SUBTITLE, Fsubtitle_codec_name, Fsubtitle_stream_copy,
                        Fsubtitle_bitstream_filters, Fsubtitle_codec_tag);
    // Remembered options configure an encoder, so a copied subtitle stream takes none of them.
    if (!stream.stream_copy)
        ApplyRememberedOptions(stream.codec.get(), AVMEDIA_TYPE_SUBTITLE,
                               AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    SetLanguage(stream.st, Fsubtitle_language);
    Fsubtitle_disable = false;
    Fsubtitle_codec_name.reset();
    Fsubtitle_stream_copy = 0;
}

} // namespace lumavid

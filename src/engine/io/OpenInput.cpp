// Opening an input file with the option state of the moment, and feeding the input's parameters
// back into the state.

#include "engine/converter/FFmpeg.h"
#include "engine/io/MeasuredDuration.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"

#include <algorithm>
#include <cerrno>

namespace lumavid {

namespace {

// Frees the codec names and resets the video channel when the open ends, whatever its outcome.
struct TConsumeInputOptions {
    // The option state outlives this guard, which sits on the stack of the open.
    TOptionState& s;
    // Runs on early returns and exceptions too, so a decoder named for one input is not forced on
    // the next.
    ~TConsumeInputOptions() {
        s.Fvideo_codec_name.reset();
        s.Faudio_codec_name.reset();
        s.Fsubtitle_codec_name.reset();
        s.Fvideo_channel = 0;
    }
};

// A zero denominator, as in the unknown rate 0/0, gives 0 and no division.
double Q2D(AVRational q) {
    return q.den != 0 ? double(q.num) / double(q.den) : 0.0;
}

// Above this a picture rate is no camera's: the demuxer's guess from damaged timestamps.
constexpr double kMaxPictureRate = 1000;

// Rejects 0/0 and rates such as 90000/1, while exactly 1000 still passes.
bool PlausibleRate(AVRational rate) {
    return rate.num > 0 && rate.den > 0 && Q2D(rate) <= kMaxPictureRate;
}

// The picture rate the outputs take from a video stream: the container's real rate, unless the
// demuxer could not tell one and fell back to the unit of the timestamps (1/90000 s in MPEG
// streams of a damaged picture header), well above the average rate, or the rate is past any
// camera's; then the average rate. 0/0 when neither is plausible.
AVRational InputPictureRate(const AVStream* st) {
    const AVRational real = st->r_frame_rate;
    const AVRational average = st->avg_frame_rate;
    const bool timestampUnit =
        real.num == st->time_base.den && real.den == st->time_base.num && real.den > 0;
    // With a time base of 1/1000, a real rate of 1000/1 equals the timestamp unit. An average of
    // 25 then wins, as 1000 > 50; an average of 600 would leave the real rate in place, as 1000 is
    // not above 1200.
    if (PlausibleRate(real) &&
        !(timestampUnit && PlausibleRate(average) && Q2D(real) > 2 * Q2D(average)))
        return real;
    return PlausibleRate(average) ? average : AVRational{0, 0};
}

// The interrupt callback of the inputs: non-zero once the run is asked to stop.
int StopRequested(void* converter) {
    // The pointer is the converter that opened the input, set in OpenInputContext. It must stay at
    // its address for as long as the input is open.
    return static_cast<const TCustomFFmpeg*>(converter)->Broken() ? 1 : 0;
}

} // namespace

// Takes the negative code returned by OpenInputContext. Codes not matched below, such as the one
// the library gives for an interrupted call, get the general text at the end.
std::string OpenErrorText(const std::string& fileName, int code) {
    if (code == AVERROR_INVALIDDATA || code == AVERROR(EILSEQ))
        return fileName + ": Unknown format";
    if (code == AVERROR(EDOM))
        return fileName +
               ": Incorrect image filename syntax.\r\nUse '%d' to specify the image number:\r\n"
               "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n"
               "  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'.";
    if (code == AVERROR(EINVAL)) return fileName + ": Error while parsing header";
    if (code == AVERROR(ENOMEM)) return fileName + ": memory allocation error occurred";
    if (code == AVERROR(EIO) || code == AVERROR_EOF)
        return fileName + ": I/O error occurred\r\nUsually that means that input file is "
                          "truncated and/or corrupted.";
    if (code == AVERROR(ENOENT)) return fileName + ": no such file or directory";
    return fileName + ": Error while opening file";
}

// Makes an independent opening from an earlier recipe without touching the option state. Start
// position, discard settings, measured duration and decoders are not carried over; a caller that
// needs them must set them.
TInputFile TCustomFFmpeg::OpenInputAgain(const TInputRecipe& source) {
    TInputFile input;
    input.recipe.fileName = source.fileName;
    input.recipe.format = source.format;
    input.recipe.forced = source.forced;
    input.recipe.pgmyuv = source.pgmyuv;
    input.recipe.programId = source.programId;
    // The dictionary is copied entry by entry because each recipe owns and frees its own.
    if (source.params) {
        AVDictionary* params = nullptr;
        FF.av_dict_copy(&params, source.params.get(), 0);
        input.recipe.params.reset(params);
    }
    bool infoFound = false;
    if (const int code = OpenInputContext(input, infoFound); code < 0)
        throw FFmpegException(OpenErrorText(source.fileName, code));
    return input;
}

// Reports failure by false and a text in FLastErrMsg; the caller decides whether that becomes an
// exception. An empty name succeeds with an empty choice, which means that nothing is forced.
bool TCustomFFmpeg::FindCodec(const std::string& name, AVMediaType type, bool encoder,
                              TCodecChoice& choice) {
    choice = TCodecChoice{};
    if (name.empty()) return true;
    const char* kind = encoder ? "encoder" : "decoder";
    choice = ResolveCodecName(name, encoder);
    if (choice.codec == nullptr) {
        FLastErrMsg = std::string("Unknown ") + kind + " '" + name + "'";
        return false;
    }
    if (choice.codec->type != type) {
        FLastErrMsg = std::string("Invalid ") + kind + " type '" + name + "'";
        // Emptied again, so a caller that looks at the choice after a failure does not find a
        // codec of the wrong type.
        choice = TCodecChoice{};
        return false;
    }
    return true;
}

// Expected failures return false with a text in FLastErrMsg, while failed allocations throw. The
// input stays local until the last lines, so a failure at any point closes it and leaves the list
// of inputs as it was.
bool TCustomFFmpeg::OpenInputFile(const std::string& fileName) {
    TConsumeInputOptions consume{*this};
    if (nb_input_files() >= MAX_FILES) {
        FLastErrMsg = "max input files " + std::to_string(MAX_FILES) + " reached";
        return false;
    }
    TInputFile input;
    TInputRecipe& recipe = input.recipe;
    recipe.fileName = fileName;
    if (!Flast_asked_format.empty()) {
        recipe.format = FF.av_find_input_format(Flast_asked_format.c_str()); // unknown: detect
        Flast_asked_format.clear();
    }
    // Must be collected before ReadInputStreams, which overwrites the same option fields with the
    // values of the opened file.
    recipe.params = InputFormatParameters();
    std::array<TCodecChoice, 3> forced; // video, audio, subtitle decoders chosen by name
    const std::optional<std::string>* names[] = {&Fvideo_codec_name, &Faudio_codec_name,
                                                 &Fsubtitle_codec_name};
    const AVMediaType types[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
    for (size_t i = 0; i < 3; ++i) {
        if (!FindCodec(names[i]->value_or(""), types[i], false, forced[i])) return false;
        // Kept in the recipe as well, so that a reopening forces the same decoders without looking
        // up names that are gone by then.
        recipe.forced[i] = forced[i].codec;
    }
    recipe.pgmyuv = Fpgmyuv_compatibility_hack != 0;
    recipe.programId = Fopt_programid;

    bool infoFound = false;
    if (const int code = OpenInputContext(input, infoFound); code < 0) {
        FLastErrMsg = OpenErrorText(fileName, code);
        return false;
    }
    AVFormatContext* raw = input.ctx.get();
    // A negative verbosity lets an input through although its codec parameters are incomplete.
    if (!infoFound && Fverbose >= 0) {
        FLastErrMsg = fileName + ": could not find codec parameters";
        GlobalLogger().Log(this, llVerbose, FLastErrMsg);
        return false;
    }
    // The detected format goes into the recipe, so a reopening names it and does not depend on
    // detection again.
    recipe.format = raw->iformat;
    // Remembered so that ReopenInputFiles can set the duration without measuring the file a second
    // time.
    if (infoFound && MeasureGuessedDuration(raw)) recipe.measuredDuration = raw->duration;

    // Times are in microseconds. A start of 10000000 in a file whose own timestamps begin at
    // 500000 seeks to 10500000. Without an asked start, timestamp is just the file's own
    // beginning.
    int64_t timestamp = Fstart_time;
    if (raw->start_time != AV_NOPTS_VALUE) timestamp += raw->start_time;
    if (Fstart_time != 0) {
        recipe.seekTo = timestamp;
        FF.av_seek_frame(raw, -1, timestamp, AVSEEK_FLAG_BACKWARD); // best effort
        Fstart_time = 0;
    }

    std::vector<const AVCodec*> codecs = ReadInputStreams(input, forced);
    // Read after ReadInputStreams, which decides what each stream discards.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        recipe.discard.push_back(raw->streams[i]->discard);
    // Keeps the longest duration among the inputs; an unknown one is passed over.
    if (raw->duration != AV_NOPTS_VALUE && raw->duration > FTotalOutputDuration)
        FTotalOutputDuration = raw->duration;
    // Moves the start position to zero: with no extra offset, a timestamp of 10500000 gives
    // -10500000. When timestamps are copied, only the extra offset counts.
    input.ts_offset = Fcopy_ts ? Finput_ts_offset : Finput_ts_offset - timestamp;
    if (Fverbose >= 0) FF.av_dump_format(raw, nb_input_files(), raw->url, 0);

    // Both lists grow only here, after everything that can refuse the input. The codec list is
    // flat across inputs, in file order and then stream order.
    Finput_files.push_back(std::move(input));
    Finput_codecs.insert(Finput_codecs.end(), codecs.begin(), codecs.end());
    return true;
}

// Shared by the first opening, a second one and the reopening. It works from the recipe alone and
// replaces the contents of input only on success. Missing stream information is reported through
// infoFound and is not an error code, so each caller can judge it.
int TCustomFFmpeg::OpenInputContext(TInputFile& input, bool& infoFound) {
    const TInputRecipe& recipe = input.recipe;
    const std::string libraryName = ToLibraryFileName(recipe.fileName);
    // Declared before the context that reads through it: locals are destroyed in reverse order, so
    // the context closes first if something throws.
    TAVIOContextPtr io;
    if (const int code = OpenLibraryIO(libraryName, AVIO_FLAG_READ, io); code < 0) return code;
    AVFormatContext* raw = FF.avformat_alloc_context();
    if (raw == nullptr) throw FFmpegException("avformat_alloc_context failed");
    raw->pb = io.get();
    const auto& [video, audio, subtitle] = recipe.forced;
    raw->video_codec = video;
    raw->audio_codec = audio;
    raw->subtitle_codec = subtitle;
    raw->video_codec_id = video ? video->id : AV_CODEC_ID_NONE;
    raw->audio_codec_id = audio ? audio->id : AV_CODEC_ID_NONE;
    raw->subtitle_codec_id = subtitle ? subtitle->id : AV_CODEC_ID_NONE;
    raw->flags |= AVFMT_FLAG_NONBLOCK;
    // The opening, the probe and a demuxer that loops over damaged data in one read give up on a
    // stop request.
    raw->interrupt_callback = {&StopRequested, this};
    // Comes after the forced decoders, so it replaces the video codec id they set.
    if (recipe.pgmyuv) raw->video_codec_id = AV_CODEC_ID_PGMYUV;

    AVDictionary* options = nullptr;
    // The library takes recognised entries out of the dictionary it is given. Working on a copy
    // keeps the recipe complete for the next opening.
    FF.av_dict_copy(&options, recipe.params.get(), 0);
    const int code = FF.avformat_open_input(&raw, libraryName.c_str(), recipe.format, &options);
    // Needed on success as well, when the dictionary holds the entries nobody recognised; these
    // are ignored.
    FF.av_dict_free(&options);
    if (code < 0) return code; // the library has freed the context
    TInputFormatContextPtr ctx(raw);

    // Set before the probe, so the choice is in force while the probe reads. An id that matches no
    // program discards them all.
    if (recipe.programId != 0)
        for (unsigned i = 0; i < raw->nb_programs; ++i)
            if (raw->programs[i]->id != recipe.programId) raw->programs[i]->discard = AVDISCARD_ALL;
    {
        // The probe may open and close decoders, so it runs under the codec lock, which is
        // released as soon as it ends.
        TCodecLockGuard lock;
        infoFound = FF.avformat_find_stream_info(raw, nullptr) >= 0;
    }
    input.ctx.reset(); // before the I/O it reads through
    input.io = std::move(io);
    input.ctx = std::move(ctx);
    return 0;
}

// Recipes and decoders stay, so that ReopenInputFiles can restore the inputs and check them
// against what was there. The context goes first because it reads through the I/O.
void TCustomFFmpeg::CloseInputFiles() {
    for (TInputFile& input : Finput_files) {
        input.ctx.reset();
        input.io.reset();
    }
}

// A null context marks a closed input. With no inputs at all the answer is false.
bool TCustomFFmpeg::InputFilesClosed() const {
    return std::any_of(Finput_files.begin(), Finput_files.end(),
                       [](const TInputFile& input) { return !input.ctx; });
}

bool TCustomFFmpeg::ReopenInputFiles() {
    for (TInputFile& input : Finput_files) {
        // Inputs still open are skipped. If a file cannot be opened, those reopened before it stay
        // open and a later call goes on with the rest.
        if (input.ctx) continue;
        const TInputRecipe& recipe = input.recipe;
        bool infoFound = false;
        if (const int code = OpenInputContext(input, infoFound); code < 0) {
            FLastErrMsg = OpenErrorText(recipe.fileName, code);
            return false;
        }
        AVFormatContext* ctx = input.ctx.get();
        // The kept decoders are matched to streams by index, so count and kinds must be as before.
        // The count is compared first, which keeps decoders[i] in range; only the kind is
        // compared, not the codec.
        bool same = ctx->nb_streams == input.decoders.size();
        for (unsigned i = 0; same && i < ctx->nb_streams; ++i)
            same = ctx->streams[i]->codecpar->codec_type == input.decoders[i]->codec_type;
        if (!same || (!infoFound && Fverbose >= 0)) {
            FLastErrMsg = recipe.fileName + (same ? ": could not find codec parameters"
                                                  : ": the file changed after it was added");
            CloseInputFiles();
            return false;
        }
        // The recipe holds one entry per stream of the first opening, and the count check above
        // makes the index valid here.
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            ctx->streams[i]->discard = recipe.discard[i];
        // AV_NOPTS_VALUE means that the first opening kept the library's own duration.
        if (recipe.measuredDuration != AV_NOPTS_VALUE)
            SetMeasuredDuration(ctx, recipe.measuredDuration);
        if (recipe.seekTo != AV_NOPTS_VALUE)
            FF.av_seek_frame(ctx, -1, recipe.seekTo, AVSEEK_FLAG_BACKWARD); // best effort
    }
    return true;
}

// The format parameters of the open: what raw and device inputs cannot find in the file, and the
// remembered options for decoding.
TDictionaryPtr TCustomFFmpeg::InputFormatParameters() const {
    TDictionaryPtr params = RememberedOptions(AVMEDIA_TYPE_UNKNOWN, AV_OPT_FLAG_DECODING_PARAM);
    SetDictionaryEntry(params, "sample_rate", std::to_string(Faudio_sample_rate));
    SetDictionaryEntry(params, "channels", std::to_string(Faudio_channels));
    // Unknown values are left out here and below, so the demuxer uses its own defaults for them.
    if (Fframe_rate.num > 0 && Fframe_rate.den > 0)
        SetDictionaryEntry(params, "framerate",
                           std::to_string(Fframe_rate.num) + "/" + std::to_string(Fframe_rate.den));
    // The size is that of the whole frame including the padding: 640 with 8 on either side is
    // passed as 656.
    const int width = Fframe_width + Fframe_padleft + Fframe_padright;
    const int height = Fframe_height + Fframe_padtop + Fframe_padbottom;
    if (width > 0 && height > 0)
        SetDictionaryEntry(params, "video_size",
                           std::to_string(width) + "x" + std::to_string(height));
    if (Fframe_pix_fmt != AV_PIX_FMT_NONE)
        SetDictionaryEntry(params, "pixel_format", FF.av_get_pix_fmt_name(Fframe_pix_fmt));
    if (Fvideo_channel != 0) SetDictionaryEntry(params, "channel", std::to_string(Fvideo_channel));
    if (Fvideo_standard) SetDictionaryEntry(params, "standard", *Fvideo_standard);
    if (Floop_input) SetDictionaryEntry(params, "loop", "1");
    return params;
}

// Makes a decoder context per stream and copies the stream's parameters into the option state.
// Returns the forced decoder of each stream (null: the stream's own), in stream order.
std::vector<const AVCodec*>
TCustomFFmpeg::ReadInputStreams(TInputFile& input, const std::array<TCodecChoice, 3>& forced) {
    std::vector<const AVCodec*> codecs;
    AVFormatContext* ctx = input.ctx.get();
    // Each video or audio stream overwrites the fields of the one before, so the option state ends
    // up describing the last of each kind.
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* st = ctx->streams[i];
        const AVCodecParameters* par = st->codecpar;
        const AVMediaType type = par->codec_type;
        if (type < AVMEDIA_TYPE_UNKNOWN || type >= AVMEDIA_TYPE_NB)
            throw FFmpegException("invalid codec_type");
        const int kind = type == AVMEDIA_TYPE_VIDEO      ? 0
                         : type == AVMEDIA_TYPE_AUDIO    ? 1
                         : type == AVMEDIA_TYPE_SUBTITLE ? 2
                                                         : -1;
        const AVCodec* chosen = kind >= 0 ? forced[kind].codec : nullptr;
        // No decoder may exist for the stream's codec. The context is then allocated without one,
        // so that data streams and unknown codecs still get their entry.
        const AVCodec* decoder = chosen ? chosen : FF.avcodec_find_decoder(par->codec_id);
        TCodecContextPtr dec(FF.avcodec_alloc_context3(decoder));
        if (!dec || FF.avcodec_parameters_to_context(dec.get(), par) < 0)
            throw FFmpegException("avcodec_alloc_context3 failed");
        dec->pkt_timebase = st->time_base;

        if (type == AVMEDIA_TYPE_VIDEO) {
            // Applied before the stream is read, because ReadVideoStream looks at fields these
            // options can set, such as lowres.
            ApplyRememberedOptions(dec.get(), type,
                                   AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
            ReadVideoStream(i, st, dec.get());
            st->discard = Fvideo_disable ? AVDISCARD_ALL : static_cast<AVDiscard>(Fvideo_discard);
        } else if (type == AVMEDIA_TYPE_AUDIO) {
            ApplyRememberedOptions(dec.get(), type,
                                   AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
            // Only a native layout carries a channel mask. For others 0 is stored, and the audio
            // encoder setup then falls back to the default layout for the channel count.
            Fchannel_layout = par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE
                                  ? static_cast<int64_t>(par->ch_layout.u.mask)
                                  : 0;
            Faudio_channels = par->ch_layout.nb_channels;
            Faudio_sample_rate = par->sample_rate;
            Faudio_sample_fmt = static_cast<AVSampleFormat>(par->format);
            if (Faudio_disable) st->discard = AVDISCARD_ALL;
        } else if (type == AVMEDIA_TYPE_SUBTITLE && Fsubtitle_disable) {
            st->discard = AVDISCARD_ALL;
        }
        // One entry per stream of every kind keeps the flat stream index aligned.
        codecs.push_back(chosen);
        input.decoders.push_back(std::move(dec));
    }
    return codecs;
}

void TCustomFFmpeg::ReadVideoStream(unsigned index, const AVStream* st, AVCodecContext* dec) {
    Fframe_width = dec->width;
    Fframe_height = dec->height;
    // The container's sample aspect wins over the one in the codec parameters.
    const AVRational aspect =
        st->sample_aspect_ratio.num != 0 ? st->sample_aspect_ratio : dec->sample_aspect_ratio;
    if (Fframe_width != 0 && Fframe_height != 0) {
        // An unknown sample aspect counts as square pixels. A 720x576 picture with 16/15 gives
        // 1.0667 * 720 / 576 = 1.333, a 4:3 display.
        const double sar = aspect.num != 0 ? Q2D(aspect) : 1.0;
        Fframe_aspect_ratio = static_cast<float>(sar * Fframe_width / Fframe_height);
    } else if (aspect.num == 0) {
        Fframe_aspect_ratio = 4.0f / 3.0f;
    }
    if (dec->pix_fmt == AV_PIX_FMT_NONE) dec->pix_fmt = AV_PIX_FMT_YUV420P;
    Fframe_pix_fmt = dec->pix_fmt;
    // Follows the aspect calculation, which uses the full size. With lowres 1, 1920x1080 is stored
    // as 960x540.
    if (dec->lowres > 0) { // the decoder works at a reduced resolution
        Fframe_width >>= dec->lowres;
        Fframe_height >>= dec->lowres;
    }
    if (Fme_threshold != 0) dec->flags2 |= AV_CODEC_FLAG2_EXPORT_MVS;
    const AVRational codecRate = st->avg_frame_rate;
    const AVRational streamRate = st->r_frame_rate;
    // Cross multiplication finds 50/2 and 25/1 equal without reducing them, and the 64-bit
    // products cannot overflow. A difference is only logged.
    if (codecRate.num != 0 && codecRate.den != 0 &&
        (int64_t(codecRate.num) * streamRate.den != int64_t(streamRate.num) * codecRate.den) &&
        Fverbose >= 0)
        GlobalLogger().Log(this, llInfo,
                           "Seems stream %u codec frame rate differs from container frame rate: "
                           "%2.2f (%d/%d) -> %2.2f (%d/%d)",
                           index, Q2D(codecRate), codecRate.num, codecRate.den, Q2D(streamRate),
                           streamRate.num, streamRate.den);
    // May be 0/0; the encoder setup then falls back to 25, and the parameters of a later input
    // leave the rate out.
    Fframe_rate = InputPictureRate(st);
}

} // namespace lumavid

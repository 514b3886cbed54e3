// The first half of a run: the input and output stream tables, the choice of each output
// stream's source, encoder and copy parameters, opened codecs, metadata maps, headers and the
// stream-mapping log.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFUtils.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <cstring>

namespace lumavid {

const char* KindName(AVMediaType type) {
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return "Video";
    case AVMEDIA_TYPE_AUDIO:
        return "Audio";
    case AVMEDIA_TYPE_DATA:
        return "Data";
    case AVMEDIA_TYPE_SUBTITLE:
        return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT:
        return "Attachment";
    default:
        return "Unknown";
    }
}

TTranscode::TTranscode(TCustomFFmpeg& converter) : C(converter), S(converter) {}

// av_freep also clears the pointer, so when several outputs share one encoder in join mode, later
// visits find nothing left to free.
TTranscode::~TTranscode() {
    // A run that ended early leaves the pass-2 statistics it loaded with the encoders.
    for (TAVOutputStream& ost : Fost_table)
        if (ost.enc != nullptr) FF.av_freep(&ost.enc->stats_in);
}

// Lays the streams of all input files end to end in Fist_table, with ist_index as each file's
// offset. Files with 2 and 3 streams get offsets 0 and 2, so stream #1.1 is entry 3. The first
// pass only counts, so that the table can be made at its final size; later code keeps pointers
// into it, which a resize would break.
void TTranscode::BuildInputTables() {
    int total = 0;
    for (const TInputFile& input : C.Finput_files) {
        TAVInputFile file;
        file.ist_index = total;
        file.nb_streams = static_cast<int>(input.ctx->nb_streams);
        total += file.nb_streams;
        Finput_files.push_back(file);
    }
    Fist_table = std::vector<TAVInputStream>(static_cast<size_t>(total));
    for (size_t i = 0; i < C.Finput_files.size(); ++i) {
        const TInputFile& input = C.Finput_files[i];
        for (int k = 0; k < Finput_files[i].nb_streams; ++k) {
            TAVInputStream& ist = Fist_table[static_cast<size_t>(Finput_files[i].ist_index + k)];
            ist.st = input.ctx->streams[k];
            // A borrowed pointer: the input file's decoder list keeps ownership, so it must
            // outlive this table.
            ist.dec = input.decoders[static_cast<size_t>(k)].get();
            ist.file_index = static_cast<int>(i);
            ist.index = k;
            // Both frames are allocated for every input stream, including those that no output
            // ends up using.
            ist.frame.reset(FF.av_frame_alloc());
            ist.filtered.reset(FF.av_frame_alloc());
            if (!ist.frame || !ist.filtered) throw FFmpegException("av_mallocz fail");
            if (S.Frate_emu) ist.start = FF.av_gettime();
        }
    }
}

// The first still-unused input stream of the kind (in join mode of input file j), through the
// selected program when a program id is set; else, outside join mode, the last of the kind.
TAVInputStream* TTranscode::DefaultSource(int j, int k, AVMediaType type) {
    // A set discard flag means that no output has claimed the stream yet; MapOutputStreams clears
    // it after each choice. In join mode output j may draw only from input j.
    const auto fits = [&](const TAVInputStream& ist) {
        return ist.discard && ist.st->codecpar->codec_type == type &&
               (!C.FJoinMode || ist.file_index == j);
    };
    if (S.Fopt_programid != 0) {
        for (size_t f = 0; f < C.Finput_files.size(); ++f) {
            const AVFormatContext* ctx = C.Finput_files[f].ctx.get();
            for (unsigned p = 0; p < ctx->nb_programs; ++p) {
                const AVProgram* program = ctx->programs[p];
                if (program->id != S.Fopt_programid) continue;
                for (unsigned s = 0; s < program->nb_stream_indexes; ++s) {
                    // A program lists its streams by their index within the file, so the file's
                    // offset is added to reach the table entry.
                    const size_t at = Finput_files[f].ist_index + program->stream_index[s];
                    if (at < Fist_table.size() && fits(Fist_table[at])) return &Fist_table[at];
                }
            }
        }
    } else {
        for (TAVInputStream& ist : Fist_table)
            if (fits(ist)) return &ist;
    }
    // Here every stream of the kind is already taken, so one is shared: two audio outputs over a
    // single audio input both read that input. A program id or join mode rules this out, and the
    // search fails instead.
    if (S.Fopt_programid == 0 && !C.FJoinMode) {
        TAVInputStream* last = nullptr;
        for (TAVInputStream& ist : Fist_table)
            if (ist.st->codecpar->codec_type == type) last = &ist;
        if (last != nullptr) return last;
    }
    // Prints the output's layout first, so that the log shows which stream the error is about.
    FF.av_dump_format(C.Foutput_files[j]->ctx.get(), j, C.Foutput_files[j]->ctx->url, 1);
    throw FFmpegException(FormatStr(
        "Could not find input stream matching output stream #%d.%d (%s)", j, k, KindName(type)));
}

// Checks the output files and the stream maps, then builds Fost_table and ties each entry to a
// source and a sync stream. BuildInputTables must have run, since both the checks and the lookups
// read its tables.
void TTranscode::MapOutputStreams() {
    int total = 0;
    for (size_t j = 0; j < C.Foutput_files.size(); ++j) {
        AVFormatContext* oc = C.Foutput_files[j]->ctx.get();
        if (oc->nb_streams == 0) {
            FF.av_dump_format(oc, static_cast<int>(j), oc->url, 1);
            throw FFmpegException(
                FormatStr("Output file #%d does not contain any stream", static_cast<int>(j)));
        }
        total += static_cast<int>(oc->nb_streams);
    }
    // The first output's stream count is the group size, the stride at which join mode finds the
    // same stream in the next group.
    FGroupSize = static_cast<int>(C.Foutput_files[0]->ctx->nb_streams);
    const auto& maps = S.Fstream_maps;
    // Maps are matched by position: the nth map serves the nth output stream, counted across all
    // output files. A partial list therefore cannot be used.
    if (!maps.empty() && static_cast<int>(maps.size()) != total)
        throw FFmpegException("Number of stream maps must match number of output streams");
    const auto validStream = [&](int file, int stream) {
        return file >= 0 && file < static_cast<int>(Finput_files.size()) && stream >= 0 &&
               stream < Finput_files[static_cast<size_t>(file)].nb_streams;
    };
    // All map entries are checked before any is used, because the loop below indexes the input
    // tables with them directly.
    for (const TStreamMap& m : maps) {
        if (!validStream(m.file_index, m.stream_index))
            throw FFmpegException(
                FormatStr("Could not find input stream #%d.%d", m.file_index, m.stream_index));
        if (!validStream(m.sync_file_index, m.sync_stream_index))
            throw FFmpegException(FormatStr("Could not find sync stream #%d.%d", m.sync_file_index,
                                            m.sync_stream_index));
    }

    // Sized from the muxers' stream counts but filled from output.streams, so the two must agree
    // for each file; n runs on across files.
    Fost_table = std::vector<TAVOutputStream>(static_cast<size_t>(total));
    size_t n = 0;
    for (size_t j = 0; j < C.Foutput_files.size(); ++j) {
        TOutputFile& output = *C.Foutput_files[j];
        for (size_t k = 0; k < output.streams.size(); ++k, ++n) {
            TAVOutputStream& ost = Fost_table[n];
            ost.file_index = static_cast<int>(j);
            ost.index = static_cast<int>(k);
            ost.oc = output.ctx.get();
            ost.st = output.streams[k].st;
            ost.enc = output.streams[k].codec.get();
            ost.encoder = output.streams[k].encoder;
            const AVMediaType type = ost.enc->codec_type;
            TAVInputStream* source = nullptr;
            TAVInputStream* sync = nullptr;
            if (!maps.empty()) {
                const TStreamMap& m = maps[n];
                source = &Fist_table[static_cast<size_t>(
                    Finput_files[static_cast<size_t>(m.file_index)].ist_index + m.stream_index)];
                sync = &Fist_table[static_cast<size_t>(
                    Finput_files[static_cast<size_t>(m.sync_file_index)].ist_index +
                    m.sync_stream_index)];
                // A map may not join different kinds, such as audio to video, because the
                // encoder's kind is already fixed by the output's setup.
                const AVMediaType inType = source->st->codecpar->codec_type;
                if (inType != type) {
                    FF.av_dump_format(ost.oc, static_cast<int>(j), ost.oc->url, 1);
                    throw FFmpegException(
                        FormatStr("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)",
                                  m.file_index, m.stream_index, KindName(inType),
                                  static_cast<int>(j), static_cast<int>(k), KindName(type)));
                }
            } else {
                // Without maps a stream is its own sync reference; only an explicit map can name a
                // different one.
                source = sync = DefaultSource(static_cast<int>(j), static_cast<int>(k), type);
            }
            ost.source_index = static_cast<int>(source - Fist_table.data());
            // Marks the stream as claimed, so the next DefaultSource call prefers another of the
            // same kind.
            source->discard = false;
            ost.sync_ist = sync;
            ost.show_fps = true;
        }
    }
}

// Prepares each output from its source: shared properties first, then either the copy path or the
// encoder path for its kind. The setup methods raise encoding_needed and decoding_needed, which
// OpenEncoders and OpenDecoders later go by, so this must run before them.
void TTranscode::SetupStreamCodecs() {
    for (size_t n = 0; n < Fost_table.size(); ++n) {
        TAVOutputStream& ost = Fost_table[n];
        TAVInputStream& ist = Fist_table[static_cast<size_t>(ost.source_index)];
        const AVDictionaryEntry* lang = FF.av_dict_get(ist.st->metadata, "language", nullptr, 0);
        // The source's language is only a default; one already set on the output is kept.
        if (lang != nullptr && FF.av_dict_get(ost.st->metadata, "language", nullptr, 0) == nullptr)
            FF.av_dict_set(&ost.st->metadata, "language", lang->value, 0);
        ost.st->disposition = ist.st->disposition;
        // Must come before the setup calls: SetupVideoEncoding resets the depth to 0 when it
        // scales the picture, and a later assignment would undo that.
        ost.enc->bits_per_raw_sample = ist.dec->bits_per_raw_sample;
        ost.enc->chroma_sample_location = ist.dec->chroma_sample_location;

        const TOutputStreamSetup& setup = C.Foutput_files[static_cast<size_t>(ost.file_index)]
                                              ->streams[static_cast<size_t>(ost.index)];
        if (setup.stream_copy) {
            SetupStreamCopy(ost, ist);
        } else {
            switch (ost.enc->codec_type) {
            case AVMEDIA_TYPE_AUDIO:
                SetupAudioEncoding(ost, ist);
                break;
            case AVMEDIA_TYPE_VIDEO:
                SetupVideoEncoding(ost, ist);
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                SetupSubtitleEncoding(ost, ist);
                break;
            default:
                throw FFmpegException("invalid codec_type of output stream");
            }
        }
        // Stands after the setup because encoding_needed is decided there. The log is numbered by
        // the position in the whole output table, so two files with one video each do not share a
        // log.
        if (ost.encoding_needed && (ost.enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
            OpenPassLogFile(static_cast<int>(n), ost);
    }
}

// Takes over the source's parameters so that packets can pass through undecoded. A codec tag or
// aspect ratio already set on the output wins over the source's.
void TTranscode::SetupStreamCopy(TAVOutputStream& ost, TAVInputStream& ist) {
    const AVCodecParameters* in = ist.st->codecpar;
    AVCodecParameters* par = ost.st->codecpar;
    const uint32_t userTag = ost.enc->codec_tag;
    const AVRational aspect = ost.st->sample_aspect_ratio;
    // Copied packets never become samples or pictures, so an option that has to change them is
    // refused here; otherwise it would silently have no effect.
    switch (in->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        if (S.Faudio_volume != 256)
            throw FFmpegException(
                "-acodec copy and -vol are incompatible (frames are not decoded)");
        if (S.Floudness_target)
            throw FFmpegException("-acodec copy and loudness normalisation are incompatible "
                                  "(frames are not decoded)");
        break;
    case AVMEDIA_TYPE_VIDEO:
        if (C.FEvents.OnCustomHook)
            throw FFmpegException(
                "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
        if (S.Fusing_vhook)
            throw FFmpegException(
                "-vcodec copy and -vhook are incompatible (frames are not decoded)");
        if (C.FPostHooks != 0)
            throw FFmpegException(
                "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        break;
    default:
        throw FFmpegException("invalid codec_type of output stream");
    }
    if (const int ret = FF.avcodec_parameters_copy(par, in); ret < 0)
        throw FFmpegException("Cannot copy the stream parameters: " + AVErrorText(ret));
    // The copied tag belongs to the source container and may mean nothing in this one, so it is
    // dropped and restored only if it fits.
    par->codec_tag = 0;
    const AVCodecTag* const* table = ost.oc->oformat->codec_tag;
    // A tag set on the encoder context comes first. The source's tag is kept if the muxer has no
    // tag table, if the table maps that tag to the same codec, or if it lists no tag for the
    // codec. Otherwise 0 stays and the muxer is free to choose.
    if (userTag != 0)
        par->codec_tag = userTag;
    else if (table == nullptr || FF.av_codec_get_id(table, in->codec_tag) == in->codec_id ||
             FF.av_codec_get_tag(table, in->codec_id) == 0)
        par->codec_tag = in->codec_tag;
    // Only a request: avformat_write_header may replace the time base with one the container
    // supports.
    ost.st->time_base = ist.st->time_base;
    ost.st->avg_frame_rate = ist.st->avg_frame_rate;
    ost.st->r_frame_rate = ist.st->r_frame_rate;
    // Zero leaves the block size unspecified, so that the source container's value for these
    // codecs is not carried into the new one.
    if (in->codec_type == AVMEDIA_TYPE_AUDIO &&
        ((par->block_align == 1 && par->codec_id == AV_CODEC_ID_MP3) ||
         par->codec_id == AV_CODEC_ID_AC3))
        par->block_align = 0;
    // The ratio is set on both the stream and its parameters, since libavformat can reject a
    // header in which the two differ.
    if (in->codec_type == AVMEDIA_TYPE_VIDEO && aspect.num != 0)
        ost.st->sample_aspect_ratio = par->sample_aspect_ratio = aspect;
}

// Resampling is needed when the rates differ, and is also forced by a Faudio_sync_method above 1
// even at equal rates.
void TTranscode::SetupAudioEncoding(TAVOutputStream& ost, TAVInputStream& ist) {
    ost.audio_resample = ist.dec->sample_rate != ost.enc->sample_rate || S.Faudio_sync_method > 1;
    ost.audio_frame.reset(FF.av_frame_alloc());
    if (!ost.audio_frame) throw FFmpegException("av_fifo_alloc fail");
    ost.encoding_needed = true;
    ist.decoding_needed = true;
    // The gain belongs to the input stream, so a second output fed by the same input reuses the
    // one already set up.
    if (S.Floudness_target && !ist.audio_gain) SetupLoudnessGain(ist);
}

// Subtitle encoders work in microseconds, as EncodeSubtitle hands them the times; bitmap
// encoders place their pictures on the source's canvas.
void TTranscode::SetupSubtitleEncoding(TAVOutputStream& ost, TAVInputStream& ist) {
    AVCodecContext* enc = ost.enc;
    enc->time_base = AVRational{1, AV_TIME_BASE};
    // If either dimension is missing both are taken from the decoder, so the canvas never mixes
    // two sources.
    if (enc->width == 0 || enc->height == 0) {
        enc->width = ist.dec->width;
        enc->height = ist.dec->height;
    }
    ost.encoding_needed = true;
    ist.decoding_needed = true;
}

// Builds the context that scales an already cropped picture to the encoder's size less its
// padding. An encoder size of 1280x720 with 60 lines of padding above and below gives a target of
// 1280x600. Any earlier context of the output is released.
void TTranscode::BuildScaler(TAVOutputStream& ost, int width, int height, AVPixelFormat format) {
    // The chosen flags are stored back, so the next call starts from them.
    S.Fsws_flags = C.FOptions.ScalerFlags(S.Fsws_flags);
    ost.img_resample_ctx.reset(
        FF.sws_getContext(width, height, format, ost.enc->width - ost.padleft - ost.padright,
                          ost.enc->height - ost.padtop - ost.padbottom, ost.enc->pix_fmt,
                          static_cast<int>(S.Fsws_flags), nullptr, nullptr, nullptr));
    if (!ost.img_resample_ctx) throw FFmpegException("Cannot get resampling context");
}

namespace {

// Returns a frame with its own buffers or throws the caller's message; it never returns null.
TFramePtr AllocPicture(AVPixelFormat format, int width, int height, const char* failure) {
    TFramePtr frame(FF.av_frame_alloc());
    if (frame) {
        // av_frame_get_buffer works out the plane sizes from these three fields, so they must be
        // set before it is called.
        frame->format = format;
        frame->width = width;
        frame->height = height;
        if (FF.av_frame_get_buffer(frame.get(), 0) < 0) frame.reset();
    }
    if (!frame) throw FFmpegException(failure);
    return frame;
}

} // namespace

// Works out cropping, padding and scaling from the decoder's and encoder's sizes, then prepares
// either the filter graph or the scaler, and a temporary picture where one is needed.
void TTranscode::SetupVideoEncoding(TAVOutputStream& ost, TAVInputStream& ist) {
    AVCodecContext* enc = ost.enc;
    const AVCodecContext* dec = ist.dec;
    if (enc->pix_fmt == AV_PIX_FMT_NONE)
        throw FFmpegException("Video pixel format is unknown, stream cannot be decoded");
    ost.video_crop =
        S.Fframe_topBand || S.Fframe_bottomBand || S.Fframe_leftBand || S.Fframe_rightBand;
    ost.video_pad = S.Fframe_padtop || S.Fframe_padbottom || S.Fframe_padleft || S.Fframe_padright;
    const int l = S.Fframe_leftBand, r = S.Fframe_rightBand;
    const int t = S.Fframe_topBand, b = S.Fframe_bottomBand;
    const int pl = S.Fframe_padleft, pr = S.Fframe_padright;
    const int pt = S.Fframe_padtop, pb = S.Fframe_padbottom;
    // Scaling is needed only if the cropped and padded source does not already match the encoder.
    // A 1920x1080 source cropped by 140 lines at top and bottom gives 1920x800, so an encoder of
    // that size and the same pixel format needs none.
    ost.video_resample = enc->width != dec->width - l - r + pl + pr ||
                         enc->height != dec->height - t - b + pt + pb ||
                         enc->pix_fmt != dec->pix_fmt;
    if (ost.video_crop) {
        ost.topBand = ost.original_topBand = t;
        ost.bottomBand = ost.original_bottomBand = b;
        ost.leftBand = ost.original_leftBand = l;
        ost.rightBand = ost.original_rightBand = r;
    }
    if (ost.video_pad) {
        ost.padtop = pt;
        ost.padbottom = pb;
        ost.padleft = pl;
        ost.padright = pr;
    }
    // The original size is the decoder's full picture; the resample size is what remains after
    // cropping, and is the input size handed to BuildScaler.
    ost.original_height = dec->height;
    ost.original_width = dec->width;
    ost.resample_height = dec->height - t - b;
    ost.resample_width = dec->width - l - r;
    ost.resample_pix_fmt = dec->pix_fmt;
    ost.encoding_needed = true;
    ist.decoding_needed = true;

    // Cleared first, so that the message below can only quote an error from this attempt.
    C.FLastErrMsg.clear();
    // With filters enabled no scaler is built, even if the sizes differ.
    if (C.FEnableFilter) {
        if (ConfigureFilters(ist, ost) != 0)
            throw FFmpegException(C.FLastErrMsg.empty()
                                      ? "Error opening filters!"
                                      : "Error opening filters: " + C.FLastErrMsg);
    } else if (ost.video_resample) {
        BuildScaler(ost, ost.resample_width, ost.resample_height, dec->pix_fmt);
        // After the conversion the source's raw sample depth no longer describes the picture, so
        // the value set by SetupStreamCodecs is withdrawn.
        enc->bits_per_raw_sample = 0;
    }
    // Padding needs a full-size picture to place the image in, and the scaler needs one to write
    // to. It has the encoder's size and format.
    if (ost.video_pad || (ost.video_resample && !C.FEnableFilter))
        ost.pict_tmp =
            AllocPicture(enc->pix_fmt, enc->width, enc->height,
                         ost.video_resample ? "Cannot allocate temp picture, check pix fmt"
                                            : "avpicture_alloc fail");
}

// Pass 1 opens the statistics file for writing; pass 2 loads the whole file into the encoder. With
// no prefix, output 1 uses ffmpeg2pass-1.log, so both passes need the same prefix and the same
// output order to find each other's files.
void TTranscode::OpenPassLogFile(int n, TAVOutputStream& ost) {
    std::string name = (S.Fpass_logfilename_prefix.empty() ? std::string("ffmpeg2pass")
                                                           : S.Fpass_logfilename_prefix) +
                       "-" + std::to_string(n) + ".log";
    if (name.size() > 1023) name.resize(1023);
    if (ost.enc->flags & AV_CODEC_FLAG_PASS1) {
        ost.logfile.reset(std::fopen(name.c_str(), "w"));
        if (!ost.logfile)
            throw FFmpegException("Cannot write log file " + name + " for pass-1 encoding");
        return;
    }
    // Opened in binary so that the size found by seeking matches the bytes that fread delivers.
    TFilePtr f(std::fopen(name.c_str(), "rb"));
    if (!f) throw FFmpegException("Cannot read log file " + name + " for pass-2 encoding");
    std::fseek(f.get(), 0, SEEK_END);
    const long size = std::ftell(f.get());
    std::fseek(f.get(), 0, SEEK_SET);
    // Comes from av_malloc because it is released with av_freep. A failed size query counts as an
    // empty file, and the extra byte holds the terminator.
    auto* text = static_cast<char*>(FF.av_malloc(static_cast<size_t>(size < 0 ? 0 : size) + 1));
    if (text == nullptr) throw FFmpegException("Could not allocate log buffer");
    const size_t got = size > 0 ? std::fread(text, 1, static_cast<size_t>(size), f.get()) : 0;
    // Ends the text at what was really read, which may be less than the measured size.
    text[got] = '\0';
    FF.av_freep(&ost.enc->stats_in);
    ost.enc->stats_in = text;
}

// Logs the stream mapping before the error, so the failing stream can be placed, and always
// throws. LogStreamMapping follows each output's source and sync stream, so this may be called
// only after MapOutputStreams.
void TTranscode::FailWithMapping(const std::string& message) {
    LogStreamMapping();
    GlobalLogger().Log(&C, llError, message);
    throw FFmpegException(message);
}

// Opens the encoders, then passes their final parameters on to the output streams. In join mode
// only the first group is opened, because the later groups use the same encoders.
void TTranscode::OpenEncoders() {
    const size_t count = C.FJoinMode ? static_cast<size_t>(FGroupSize) : Fost_table.size();
    for (size_t n = 0; n < count; ++n) {
        TAVOutputStream& ost = Fost_table[n];
        if (!ost.encoding_needed) continue;
        const AVMediaType type = ost.enc->codec_type;
        // An encoder chosen for the stream wins over the library's default for the codec id.
        const AVCodec* codec =
            ost.encoder ? ost.encoder : FF.avcodec_find_encoder(ost.enc->codec_id);
        if (codec == nullptr)
            FailWithMapping(
                FormatStr("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                          ost.enc->codec_id, ost.file_index, ost.index, KindName(type)));
        // The encoder reads the subtitle header while it opens, so the header must be in place
        // before that.
        if (type == AVMEDIA_TYPE_SUBTITLE) ShareSubtitleHeader(ost);
        if (type == AVMEDIA_TYPE_VIDEO && S.Fquality_target) SetupQualitySetting(ost);
        // Must exist before the open call, in order to catch what the library logs during it.
        const TLibraryErrorCapture reason;
        if (C.FEncoderList.Open(ost.enc, codec) < 0) {
            std::string message = FormatStr(
                "Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect "
                "parameters such as bit_rate, rate, width or height",
                ost.file_index, ost.index, KindName(type));
            // The encoder's own words say which of them it refused.
            if (!reason.LastError().empty()) message += ": " + reason.LastError();
            FailWithMapping(message);
        }
        // The extradata is complete only once the encoder is open. The total becomes the global
        // headers figure of the final report.
        S.Fextra_size += ost.enc->extradata_size;
    }
    // Every output stream's parameters come from its (shared, in join mode) encoder.
    for (TAVOutputStream& ost : Fost_table) {
        if (!ost.encoding_needed) continue;
        // Opening an encoder may adjust its parameters, so they are copied only after the loop
        // above.
        if (const int ret = FF.avcodec_parameters_from_context(ost.st->codecpar, ost.enc); ret < 0)
            throw FFmpegException("Cannot take the encoder parameters of output stream #" +
                                  std::to_string(ost.st->index) + ": " + AVErrorText(ret));
        ost.st->time_base = ost.enc->time_base;
        if (ost.enc->codec_type == AVMEDIA_TYPE_VIDEO) ost.st->avg_frame_rate = ost.enc->framerate;
        // Each output has its own queue, even where the encoder is shared. The 1024 samples are
        // just a starting size, as an audio FIFO grows when more is written.
        if (ost.enc->codec_type == AVMEDIA_TYPE_AUDIO && !ost.fifo) {
            ost.fifo.reset(
                FF.av_audio_fifo_alloc(ost.enc->sample_fmt, ost.enc->ch_layout.nb_channels, 1024));
            if (!ost.fifo) throw FFmpegException("av_fifo_alloc fail");
        }
    }
}

// Opens only the inputs that a setup method marked for decoding; sources that are merely copied
// stay closed.
void TTranscode::OpenDecoders() {
    for (size_t i = 0; i < Fist_table.size(); ++i)
        if (Fist_table[i].decoding_needed) OpenDecoder(i);
}

void TTranscode::OpenDecoder(size_t i) {
    TAVInputStream& ist = Fist_table[i];
    // Makes a repeated call harmless, as when ShareSubtitleHeader has already opened this decoder.
    if (C.FDecoderList.Contains(ist.dec)) return;
    const AVMediaType type = ist.st->codecpar->codec_type;
    // The index counts across all input files, as in Fist_table. A codec listed here comes first,
    // then the one already on the context, then the library's default for the id.
    const AVCodec* codec = i < C.Finput_codecs.size() ? C.Finput_codecs[i] : nullptr;
    if (codec == nullptr)
        codec = ist.dec->codec ? ist.dec->codec : FF.avcodec_find_decoder(ist.dec->codec_id);
    if (codec == nullptr)
        FailWithMapping(FormatStr("Decoder (codec id %d) not found for input stream #%d.%d (%s)",
                                  ist.dec->codec_id, ist.file_index, ist.index, KindName(type)));
    if (C.FDecoderList.Open(ist.dec, codec) < 0)
        FailWithMapping(FormatStr("Error while opening decoder for input stream #%d.%d (%s)",
                                  ist.file_index, ist.index, KindName(type)));
}

// Text subtitle encoders need the style sheet of the subtitles they re-encode, which their
// decoder makes when it opens: that decoder is opened first.
void TTranscode::ShareSubtitleHeader(TAVOutputStream& ost) {
    AVCodecContext* enc = ost.enc;
    // A header already on the encoder is kept, and the decoder is then not opened early.
    if (enc->subtitle_header != nullptr) return;
    OpenDecoder(static_cast<size_t>(ost.source_index));
    const AVCodecContext* dec = Fist_table[static_cast<size_t>(ost.source_index)].dec;
    // Some subtitle decoders produce no header; the encoder is then left as it is.
    if (dec->subtitle_header == nullptr || dec->subtitle_header_size <= 0) return;
    // The encoder gets its own copy from the library's allocator, because libavcodec frees it
    // along with the context. The extra zeroed byte terminates the text and is not counted in the
    // size.
    enc->subtitle_header =
        static_cast<uint8_t*>(FF.av_mallocz(static_cast<size_t>(dec->subtitle_header_size) + 1));
    if (enc->subtitle_header == nullptr) throw FFmpegException("av_mallocz fail");
    std::memcpy(enc->subtitle_header, dec->subtitle_header,
                static_cast<size_t>(dec->subtitle_header_size));
    enc->subtitle_header_size = dec->subtitle_header_size;
}

// The next timestamp starts as unknown instead of 0, since 0 is a valid time.
void TTranscode::InitInputTimestamps() {
    for (TAVInputStream& ist : Fist_table) {
        ist.pts = 0;
        ist.next_pts = AV_NOPTS_VALUE;
        ist.is_start = true;
    }
}

// Copies the tags of whole input files to output files. It has to run before WriteHeaders, because
// muxers generally write these tags with the header.
void TTranscode::ApplyMetadataMaps() {
    const int outputs = static_cast<int>(C.Foutput_files.size());
    const int inputs = static_cast<int>(C.Finput_files.size());
    for (const TMetaDataMap& m : S.Fmeta_data_maps) {
        // Valid indices run from 0 to the count less one: with two outputs, index 2 is refused.
        if (m.out_file < 0 || m.out_file >= outputs)
            FailWithMapping(FormatStr("Invalid output file index %d map_meta_data(%d,%d)",
                                      m.out_file, m.out_file, m.in_file));
        if (m.in_file < 0 || m.in_file >= inputs)
            FailWithMapping(FormatStr("Invalid input file index %d map_meta_data(%d,%d)", m.in_file,
                                      m.out_file, m.in_file));
        const AVFormatContext* in = C.Finput_files[static_cast<size_t>(m.in_file)].ctx.get();
        AVFormatContext* out = C.Foutput_files[static_cast<size_t>(m.out_file)]->ctx.get();
        const AVDictionaryEntry* tag = nullptr;
        // Each call continues after the entry passed in, and null ends the walk. A key the output
        // already has is overwritten, so with several maps onto one output the last one wins.
        while ((tag = FF.av_dict_get(in->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)) != nullptr)
            FF.av_dict_set(&out->metadata, tag->key, tag->value, 0);
    }
}

// Writes the header of each output, or of the single output in join mode, and then logs an SDP
// description if all of them are RTP. Writing a header may change the streams' time bases, so
// packet times must be scaled to the values found afterwards.
void TTranscode::WriteHeaders() {
    const size_t count = C.FJoinMode ? 1 : C.Foutput_files.size();
    bool allRtp = true;
    for (size_t i = 0; i < count; ++i) {
        AVFormatContext* oc = C.Foutput_files[i]->ctx.get();
        // One capture for each file, so that an error text quotes only messages from its own
        // header.
        const TLibraryErrorCapture reason;
        if (const int ret = FF.avformat_write_header(oc, nullptr); ret < 0)
            FailWithMapping(MuxerErrorText(
                FormatStr("Could not write header for output file #%d (incorrect codec "
                          "parameters ?)",
                          static_cast<int>(i)),
                ret, reason));
        allRtp = allRtp && std::string(oc->oformat->name) == "rtp";
    }
    // A single output of another format is enough to skip the SDP text.
    if (!allRtp) return;
    std::vector<AVFormatContext*> contexts;
    for (size_t i = 0; i < count; ++i)
        contexts.push_back(C.Foutput_files[i]->ctx.get());
    char sdp[2048] = {};
    FF.av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp);
    std::string text(sdp);
    // Strips the line ends that close the SDP text, so the log entry does not end in blank lines.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    GlobalLogger().Log(&C, llInfo, "SDP:\r\n" + text);
}

// Used both for the normal log and by FailWithMapping. The layout dump goes through the library's
// own log, so it is issued even when a negative verbosity stops the lines after it.
void TTranscode::LogStreamMapping() {
    const size_t count = C.FJoinMode ? 1 : C.Foutput_files.size();
    for (size_t i = 0; i < count; ++i)
        FF.av_dump_format(C.Foutput_files[i]->ctx.get(), static_cast<int>(i),
                          C.Foutput_files[i]->ctx->url, 1);
    if (S.Fverbose < 0) return;
    GlobalLogger().Log(&C, llVerbose, "Stream mapping:");
    for (const TAVOutputStream& ost : Fost_table) {
        const TAVInputStream& ist = Fist_table[static_cast<size_t>(ost.source_index)];
        const char* kind = KindName(ost.enc->codec_type);
        // In join mode all groups write to the one output, so its file number is shown as 0.
        GlobalLogger().Log(&C, llVerbose, "  Stream #%d.%d -> #%d.%d (%s)", ist.file_index,
                           ist.index, C.FJoinMode ? 0 : ost.file_index, ost.index, kind);
        // Compares addresses within Fist_table, so the sync note appears only if a map named a
        // different stream.
        if (ost.sync_ist != &ist)
            GlobalLogger().Log(&C, llVerbose, " [sync #%d.%d (%s)]", ost.sync_ist->file_index,
                               ost.sync_ist->index, kind);
    }
}

} // namespace lumavid

// Creating an output: its format and its streams as the format, the inputs and the options call
// for them, while the task is filled; its file, locked while it is written, when the run starts.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {

namespace {

// The stream kinds an output gets, decided before anything is created.
struct TStreamKinds {
    bool video = false, audio = false, subtitle = false;
};

std::string CreationTime(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    return text;
}

// Whether a file can be written at path, found out without making one: an existing file that is no
// folder and may be written, or a new one in a folder that takes an unnamed file. A file system
// without unnamed files is judged by the folder's permissions; the run finds out the rest.
bool CanCreateFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return !S_ISDIR(info.st_mode) && ::access(path.c_str(), W_OK) == 0;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::close(unnamed);
        return true;
    }
    return (errno == EOPNOTSUPP || errno == EISDIR) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace

int TCustomFFmpeg::OpenOutputFile(const std::string& fileName, bool join) {
    FLastErrMsg.clear();
    if (FJoinMode) {
        FLastErrMsg = "Cannot join more than one output file.";
        return -1;
    }
    if (nb_output_files() >= MAX_FILES) {
        FLastErrMsg = "max output files " + std::to_string(MAX_FILES) + " reached";
        return -1;
    }
    FEnableFilter = !Fvfilters.empty();
    const std::string libraryName = ToLibraryFileName(fileName);

    const AVOutputFormat* format = nullptr;
    if (!Flast_asked_format.empty()) {
        const std::string asked = Flast_asked_format;
        Flast_asked_format.clear();
        format = FF.av_guess_format(asked.c_str(), nullptr, nullptr);
        if (format == nullptr) {
            FLastErrMsg = "Requested output format '" + asked + "' is not a suitable output format";
            return -1;
        }
    } else {
        format = FF.av_guess_format(nullptr, libraryName.c_str(), nullptr);
        if (format == nullptr) {
            FLastErrMsg = "Unable to find a suitable output format for '" + fileName + "'";
            return -1;
        }
    }

    auto output = std::make_shared<TOutputFile>();
    AVFormatContext* raw = nullptr;
    if (FF.avformat_alloc_output_context2(&raw, format, nullptr, libraryName.c_str()) < 0)
        throw FFmpegException("avformat_alloc_context failed");
    output->ctx.reset(raw);

    const bool joining = join && nb_input_files() > 1;
    TStreamKinds kinds;
    if (!DecideOutputStreams(format, joining, kinds.video, kinds.audio, kinds.subtitle)) return -1;
    const size_t codecCount = Foutput_codecs.size();
    if (!AddOutputStreams(*output, kinds.video, kinds.audio, kinds.subtitle)) {
        Foutput_codecs.resize(codecCount);
        return -1;
    }
    output->fileName = fileName;
    if (!CheckOutputTarget(*output)) {
        Foutput_codecs.resize(codecCount);
        return -1;
    }
    FinishOutput(output, joining);
    return nb_output_files();
}

// Kinds of stream the output gets: those the format or the options ask for, that some examined
// input has (all inputs; in join mode the first only) and that are not disabled.
bool TCustomFFmpeg::DecideOutputStreams(const AVOutputFormat* format, bool joining, bool& video,
                                        bool& audio, bool& subtitle) {
    video = format->video_codec != AV_CODEC_ID_NONE || Fvideo_codec_name || Fvideo_stream_copy;
    audio = format->audio_codec != AV_CODEC_ID_NONE || Faudio_codec_name || Faudio_stream_copy;
    subtitle =
        format->subtitle_codec != AV_CODEC_ID_NONE || Fsubtitle_codec_name || Fsubtitle_stream_copy;
    if (!Finput_files.empty()) {
        bool hasVideo = false, hasAudio = false, hasSubtitle = false;
        const size_t examined = joining ? 1 : Finput_files.size();
        for (size_t i = 0; i < examined; ++i) {
            const AVFormatContext* ctx = Finput_files[i].ctx.get();
            for (unsigned j = 0; j < ctx->nb_streams; ++j) {
                const AVMediaType type = ctx->streams[j]->codecpar->codec_type;
                if (type < AVMEDIA_TYPE_UNKNOWN || type >= AVMEDIA_TYPE_NB) {
                    FLastErrMsg = "check_audio_video_sub_inputs fail: invalid codec_type of "
                                  "input file";
                    return false;
                }
                hasVideo |= type == AVMEDIA_TYPE_VIDEO;
                hasAudio |= type == AVMEDIA_TYPE_AUDIO;
                hasSubtitle |= type == AVMEDIA_TYPE_SUBTITLE;
            }
        }
        video = video && hasVideo;
        audio = audio && hasAudio;
        subtitle = subtitle && hasSubtitle;
    }
    video = video && !Fvideo_disable;
    audio = audio && !Faudio_disable;
    subtitle = subtitle && !Fsubtitle_disable;
    return true;
}

bool TCustomFFmpeg::AddOutputStreams(TOutputFile& output, bool video, bool audio, bool subtitle) {
    struct TStep {
        bool wanted;
        void (TCustomFFmpeg::*create)(TOutputFile&);
        const char* failure;
    };
    const TStep steps[] = {
        {video, &TCustomFFmpeg::NewVideoStream, "new_video_stream fail: "},
        {audio, &TCustomFFmpeg::NewAudioStream, "new_audio_stream fail: "},
        {subtitle, &TCustomFFmpeg::NewSubtitleStream, "new_subtitle_stream fail: "}};
    for (const TStep& step : steps) {
        if (!step.wanted) continue;
        try {
            (this->*step.create)(output);
        } catch (const FFmpegException& e) {
            FLastErrMsg = step.failure + std::string(e.what());
            return false;
        }
    }
    return true;
}

// What creating the file at the start of the run will meet, decided now without creating it: the
// number pattern the format needs, and for a local file a folder that takes it.
bool TCustomFFmpeg::CheckOutputTarget(const TOutputFile& output) {
    const AVFormatContext* ctx = output.ctx.get();
    if ((ctx->oformat->flags & AVFMT_NEEDNUMBER) && !FF.av_filename_number_test(ctx->url)) {
        FLastErrMsg = OpenErrorText(output.fileName, AVERROR(EDOM));
        return false;
    }
    if (ctx->oformat->flags & AVFMT_NOFILE) return true;
    const std::string path = LocalFilePath(ctx->url);
    if (!path.empty() && !CanCreateFile(path)) {
        FLastErrMsg = "Could not open '" + output.fileName + "'";
        return false;
    }
    return true;
}

void TCustomFFmpeg::CreateOutputFiles() {
    for (const auto& output : Foutput_files) {
        AVFormatContext* ctx = output->ctx.get();
        // In join mode the entries share one output, created once.
        if (ctx->pb != nullptr || (ctx->oformat->flags & AVFMT_NOFILE)) continue;
        int code = CreateOutputIO(ctx->url, output->io);
        if (code >= 0 && output->io) {
            ctx->pb = output->io.get();
            ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
        } else if (code >= 0) {
            code = FF.avio_open2(&ctx->pb, ctx->url, AVIO_FLAG_WRITE, nullptr, nullptr);
        }
        if (code == AVERROR(EWOULDBLOCK))
            throw FFmpegException("Could not open '" + output->fileName +
                                  "': another program is writing it");
        if (code < 0) throw FFmpegException("Could not open '" + output->fileName + "'");
    }
}

// The steps after the output is decided, which cannot fail: time stamp, metadata, muxing delays,
// remembered options, and the output entries (one per input when joining).
void TCustomFFmpeg::FinishOutput(const std::shared_ptr<TOutputFile>& output, bool joining) {
    AVFormatContext* ctx = output->ctx.get();
    if (Frec_timestamp != 0)
        FF.av_dict_set(&ctx->metadata, "creation_time", CreationTime(Frec_timestamp).c_str(), 0);
    for (auto it = Fmetadata.rbegin(); it != Fmetadata.rend(); ++it)
        FF.av_dict_set(&ctx->metadata, it->first.c_str(), it->second.c_str(), 0);
    Fmetadata.clear();

    ctx->max_delay = static_cast<int>(Fmux_max_delay * 1000000);
    if (FF.av_opt_find(ctx, "preload", nullptr, 0, AV_OPT_SEARCH_CHILDREN))
        FF.av_opt_set_int(ctx, "preload", static_cast<int64_t>(Fmux_preload * 1000000),
                          AV_OPT_SEARCH_CHILDREN);
    if (FF.av_opt_find(ctx, "loop", nullptr, 0, AV_OPT_SEARCH_CHILDREN))
        FF.av_opt_set_int(ctx, "loop", Floop_output, AV_OPT_SEARCH_CHILDREN);
    ctx->flags |= AVFMT_FLAG_NONBLOCK;
    ApplyRememberedOptions(ctx, AV_OPT_FLAG_ENCODING_PARAM);

    // Disabling a kind holds for this output only.
    Fvideo_disable = Faudio_disable = Fsubtitle_disable = false;

    if (!joining) {
        Foutput_files.push_back(output);
        return;
    }
    FJoinMode = true;
    int64_t total = 0;
    for (const TInputFile& input : Finput_files)
        if (input.ctx->duration != AV_NOPTS_VALUE && input.ctx->duration > 0)
            total += input.ctx->duration;
    FTotalOutputDuration = total > 0 ? total : -1;
    for (size_t i = 0; i < Finput_files.size(); ++i)
        Foutput_files.push_back(output);
}

} // namespace lumavid

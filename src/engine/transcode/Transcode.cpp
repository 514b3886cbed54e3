// The converter's side of a run: starting it, the codec registries, the post hooks and the
// release of everything a task opened.

#include "engine/transcode/Transcode.h"

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/CodecThreads.h"
#include "engine/runtime/EncoderShutdown.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace lumavid {

int TCodecRegistry::Open(AVCodecContext* ctx, const AVCodec* codec) {
    // Decided now, while the task counts among the running ones.
    ctx->thread_count = CodecThreadCount();
    TCodecLockGuard lock;
    const int result = FF.avcodec_open2(ctx, codec, nullptr);
    if (result >= 0) FOpen.push_back(ctx);
    return result;
}

void TCodecRegistry::Close(AVCodecContext* ctx) {
    const auto it = std::find(FOpen.begin(), FOpen.end(), ctx);
    if (it == FOpen.end()) return;
    FOpen.erase(it);
    TCodecLockGuard lock;
    PrepareEncoderClose(ctx);
    FF.avcodec_close(ctx);
}

void TCodecRegistry::CloseAll() {
    while (!FOpen.empty())
        Close(FOpen.back());
}

bool TCodecRegistry::Contains(const AVCodecContext* ctx) const {
    return std::find(FOpen.begin(), FOpen.end(), ctx) != FOpen.end();
}

void TTranscode::Run() {
    BuildInputTables();
    MapOutputStreams();
    SetupStreamCodecs();
    OpenEncoders();
    OpenDecoders();
    InitInputTimestamps();
    ApplyMetadataMaps();
    for (TAVOutputStream& ost : Fost_table)
        InitBitstreamFilters(ost);
    WriteHeaders();
    LogStreamMapping();
    S.Fnb_frames_dup = S.Fnb_frames_drop = 0;
    FLastReportTime = FTimerStart = FF.av_gettime();
    FNoPacket.fill(false);
    FNoPacketCount = 0;
    CloseRun(PacketLoop());
    if (C.FFinished && S.Fquality_target) MeasureOutputQuality();
}

void TTranscode::SearchQuality() {
    BuildInputTables();
    MapOutputStreams();
    SetupStreamCodecs();
    for (TAVOutputStream& ost : Fost_table)
        if (ost.encoding_needed && ost.enc->codec_type == AVMEDIA_TYPE_VIDEO &&
            S.Fquality_target) {
            SetupQualitySetting(ost);
            return;
        }
}

// A task waiting for its turn holds no file: the run opens its inputs again and creates its
// outputs. An output file removed during the run takes what the run writes with it: the run fails
// instead of reporting a conversion that left nothing.
void TCustomFFmpeg::Transcode() {
    FFinished = false;
    FDecodeErrors = 0;
    FQuality = {};
    if (!ReopenInputFiles()) {
        if (Broken()) return; // stopped while opening: nothing was created
        throw FFmpegException(FLastErrMsg);
    }
    UnparkEncoders();
    CreateOutputFiles();
    TTranscode run(*this);
    run.Run();
    if (const std::string removed = RemovedOutputFile(); !removed.empty()) {
        FFinished = false;
        throw FFmpegException("'" + removed + "' was removed while converting");
    }
}

void TCustomFFmpeg::SearchQuality() {
    FQuality = {};
    if (!ReopenInputFiles()) {
        if (Broken()) return;
        throw FFmpegException(FLastErrMsg);
    }
    UnparkEncoders();
    TTranscode run(*this);
    run.SearchQuality();
    if (Broken()) FQuality = {};
}

std::vector<std::filesystem::path> TCustomFFmpeg::OutputFilePaths() const {
    std::vector<std::filesystem::path> paths;
    for (const auto& output : Foutput_files) {
        const AVFormatContext* ctx = output->ctx.get();
        if (ctx == nullptr || ctx->pb == nullptr || (ctx->oformat->flags & AVFMT_NOFILE) ||
            ctx->url == nullptr)
            continue;
        const char* protocol = FF.avio_find_protocol_name(ctx->url);
        if (IsUnicodeFileName(ctx->url) ||
            (protocol != nullptr && std::strcmp(protocol, "file") == 0)) {
            std::filesystem::path path(FromLibraryFileName(ctx->url));
            if (std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(std::move(path));
        }
    }
    return paths;
}

std::string TCustomFFmpeg::RemovedOutputFile() const {
    for (const auto& path : OutputFilePaths()) {
        std::error_code error;
        if (!std::filesystem::exists(path, error) && !error) return path.string();
    }
    return {};
}

void TCustomFFmpeg::CloseCodecs() {
    FEncoderList.CloseAll();
    FDecoderList.CloseAll();
}

void TCustomFFmpeg::SetPostHooks(TPostHooks hooks) {
    std::lock_guard lock(PostHookLock());
    SetPostHooksLocked(hooks);
}

void TCustomFFmpeg::SetPostHooksLocked(TPostHooks hooks) {
    const bool closesPreview = (FPostHooks & phPreview) && !(hooks & phPreview);
    FPostHooks = hooks;
    if (closesPreview && FEvents.OnPreviewClosed) FEvents.OnPreviewClosed();
}

bool TCustomFFmpeg::InstallFrameHookAdder() {
    FFrameHookAdder = [this](const std::vector<std::string>& args) {
        return FHooks.Chain.Add(args) == 0;
    };
    return true;
}

void TCustomFFmpeg::FreeConversionState() {
    if (!GlobalLoader().Loaded(ConverterLibraries)) return;
    CloseCodecs();
    // The files on disk of the outputs, to delete those left empty.
    const std::vector<std::filesystem::path> written = OutputFilePaths();
    Foutput_files.clear(); // closes each output's file, then its custom I/O
    Foutput_codecs.clear();
    for (const auto& path : written) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error) &&
            (FDiscardOutputs || (std::filesystem::file_size(path, error) == 0 && !error)))
            std::filesystem::remove(path, error);
    }
    FDiscardOutputs = false;
    Finput_files.clear();
    Finput_codecs.clear();
    FJoinMode = false;
    FHooks.Reset();
}

} // namespace lumavid

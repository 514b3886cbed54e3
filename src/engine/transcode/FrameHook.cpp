// Pre-processing of decoded pictures (deinterlacing, the custom hook, video hook modules) and the
// post hooks that feed the previews.

#include "engine/transcode/FrameHook.h"

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/transcode/Transcode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

namespace lumavid {

// One lock for the whole process. RunPostHooks holds it while the preview events run, so a handler
// that takes it again on the same thread would hang.
std::mutex& PostHookLock() {
    static std::mutex lock;
    return lock;
}

namespace {

// Loaded modules by path, for the whole process; a module is loaded once.
void* LoadHookModule(const std::string& path) {
    // Held over the lookup, the PATH change and the load, so two tasks asking for the same module
    // cannot both load it.
    static std::mutex lock;
    static std::map<std::string, void*> modules;
    std::lock_guard guard(lock);
    if (auto it = modules.find(path); it != modules.end()) return it->second;
    // The module's own folder goes first in PATH so that its helpers resolve as it expects;
    // the loader itself finds the module by its path.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name such as "hook.so" has no folder and leaves PATH as it is.
    if (!folder.empty()) {
        const char* old = std::getenv("PATH");
        const std::string current = old ? old : "";
        if (current.find(folder.string()) == std::string::npos)
            setenv("PATH", (folder.string() + ":" + current).c_str(), 1);
    }
    // RTLD_NOW makes an unresolved function fail here rather than in the middle of a conversion;
    // RTLD_LOCAL keeps the equally named entry points of different modules apart.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        GlobalLogger().Log(nullptr, llError, error ? std::string(error) : path);
        return nullptr;
    }
    // Only a successful load is remembered, so a path that failed is tried again on the next
    // request.
    modules.emplace(path, handle);
    return handle;
}

} // namespace

// args[0] is the module's path, the rest its arguments. Returns 0, or -1 when the module does not
// load, -2 for empty args or a lacking entry point, -22 when Configure refuses. The entry joins
// the chain only after all checks, so Process and Release never meet a half-configured one.
int TFrameHookChain::Add(const std::vector<std::string>& args) {
    if (args.empty()) return -2;
    void* module = LoadHookModule(args[0]);
    if (module == nullptr) return -1;
    TEntry entry;
    entry.Configure = reinterpret_cast<TFrameHookConfigure>(dlsym(module, "Configure"));
    entry.Process = reinterpret_cast<TFrameHookProcess>(dlsym(module, "Process"));
    entry.Release = reinterpret_cast<TFrameHookRelease>(dlsym(module, "Release"));
    if (entry.Process == nullptr) {
        GlobalLogger().Log(nullptr, llError, "Failed to find Process entrypoint in %s\n",
                           args[0].c_str());
        return -2;
    }
    // Configure may be absent as long as there is nothing to pass to it: {"a.so"} is accepted,
    // {"a.so", "x"} is not.
    if (entry.Configure == nullptr && args.size() > 1) {
        GlobalLogger().Log(nullptr, llError, "Failed to find Configure entrypoint in %s\n",
                           args[0].c_str());
        return -2;
    }
    if (entry.Configure != nullptr) {
        // Configure gets writable strings in the manner of main: for {"a.so", "x"} the count is 2
        // and argv[2] is null. The copies shield the caller's strings and die after the call, so a
        // module must not keep these pointers.
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (entry.Configure(&entry.ctx, static_cast<int>(args.size()), argv.data()) != 0) {
            GlobalLogger().Log(nullptr, llError, "Failed to Configure %s\n", args[0].c_str());
            return -22;
        }
    }
    FEntries.push_back(entry);
    return 0;
}

// The modules run in the order added and on the same planes, so each one works on the result of
// those before it.
void TFrameHookChain::Process(TPicturePlanes& picture, AVPixelFormat pixFmt, int width, int height,
                              int64_t pts) {
    for (const TEntry& entry : FEntries)
        entry.Process(entry.ctx, &picture, pixFmt, width, height, pts);
}

// Ends the modules' contexts but leaves the libraries loaded. Clearing the list makes a second
// call harmless and keeps Process away from released contexts.
void TFrameHookChain::Release() {
    for (const TEntry& entry : FEntries)
        if (entry.Release != nullptr) entry.Release(entry.ctx);
    FEntries.clear();
}

void TFrameHookState::Reset() {
    HookContext.Reset();
    PostContext.Reset();
    HookFrameNumber = 0;
    preview_last_time = 0;
    Chain.Release();
}

// Borrows the frame's pointers without taking a reference: the planes are valid only as long as
// the frame keeps its buffers.
TPicturePlanes PlanesOf(const AVFrame* picture) {
    TPicturePlanes planes;
    for (int p = 0; p < 4; ++p) {
        planes.data[p] = picture->data[p];
        planes.linesize[p] = picture->linesize[p];
    }
    return planes;
}

namespace {

// A vertical 5-tap blend of the lines of each field (-1 4 2 4 -1) / 8 on the odd lines, for
// 8-bit planar YUV and grey pictures; false for other formats.
bool Deinterlace(AVFrame* dst, const AVFrame* src) {
    const AVPixFmtDescriptor* desc =
        FF.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(src->format));
    if (desc == nullptr || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) ||
        desc->comp[0].depth != 8 ||
        (desc->nb_components > 1 && !(desc->flags & AV_PIX_FMT_FLAG_PLANAR)))
        return false;
    for (int p = 0; p < desc->nb_components && p < 3; ++p) {
        const bool chroma = p > 0;
        // The double negation rounds the chroma size up: a width of 5 with a shift of 1 gives 3,
        // where a plain shift would give 2 and lose the last column.
        const int width = chroma ? -((-src->width) >> desc->log2_chroma_w) : src->width;
        const int height = chroma ? -((-src->height) >> desc->log2_chroma_h) : src->height;
        const auto row = [&](int y) {
            return src->data[p] + std::ptrdiff_t(std::clamp(y, 0, height - 1)) * src->linesize[p];
        };
        for (int y = 0; y < height; ++y) {
            uint8_t* out = dst->data[p] + std::ptrdiff_t(y) * dst->linesize[p];
            if (y % 2 == 0) {
                std::copy(row(y), row(y) + width, out);
                continue;
            }
            const uint8_t *m2 = row(y - 2), *m1 = row(y - 1), *c = row(y), *p1 = row(y + 1),
                          *p2 = row(y + 2);
            for (int x = 0; x < width; ++x) {
                // The weights add up to 8, and the added 4 rounds to nearest: a flat area of 100
                // gives 804 >> 3 = 100. The negative taps can overshoot, hence the clamp: m2 = p2
                // = 255 with the others 0 gives -64, stored as 0.
                const int v = (-m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x] + 4) >> 3;
                out[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
    return true;
}

} // namespace

// Replaces frame's picture by a processed private copy. The frame number rises before the early
// return because the previews report it too, hooks or not. When no copy can be allocated, the
// frame goes on unprocessed.
void TTranscode::PreprocessVideoFrame(TAVInputStream& ist, AVFrame* frame) {
    ++C.FHooks.HookFrameNumber;
    const bool hook = static_cast<bool>(C.FEvents.OnCustomHook);
    if (!S.Fdo_deinterlace && !hook && !S.Fusing_vhook) return;
    // The decoder may still use its picture: work on a copy of our own.
    TFramePtr work(FF.av_frame_alloc());
    if (work) {
        work->format = frame->format;
        work->width = frame->width;
        work->height = frame->height;
        if (FF.av_frame_get_buffer(work.get(), 0) < 0) work.reset();
    }
    if (!work) {
        GlobalLogger().Log(&C, llError, "hook buf malloc error.");
        return;
    }
    bool copied = false;
    if (S.Fdo_deinterlace) {
        copied = Deinterlace(work.get(), frame);
        if (!copied) GlobalLogger().Log(&C, llError, "Deinterlacing failed.");
    }
    // Deinterlace fills the copy itself; when it is off or refuses the format, the picture is
    // copied unchanged.
    if (!copied) FF.av_frame_copy(work.get(), frame);
    // av_frame_copy moves only the pixels; the timestamp, the sample aspect ratio and other
    // properties need this call.
    FF.av_frame_copy_props(work.get(), frame);
    // The custom hook takes precedence: while one is set, the module chain does not run.
    if (hook)
        RunCustomHook(work.get(), ist.pts);
    else if (S.Fusing_vhook) {
        TPicturePlanes planes = PlanesOf(work.get());
        C.FHooks.Chain.Process(planes, static_cast<AVPixelFormat>(work->format), work->width,
                               work->height, ist.pts);
    }
    // av_frame_move_ref overwrites its target without freeing it, so the decoder's reference must
    // be dropped first.
    FF.av_frame_unref(frame);
    FF.av_frame_move_ref(frame, work.get());
}

// Turns the picture into a bitmap, lets the handler change it and writes it back only if Update is
// set. The planes point into frame's own buffers, so frame must be writable, as the copy made by
// PreprocessVideoFrame is.
void TTranscode::RunCustomHook(AVFrame* frame, int64_t pts) {
    TRGBConvertContext& context = C.FHooks.HookContext;
    const TPicturePlanes planes = PlanesOf(frame);
    const auto format = static_cast<AVPixelFormat>(frame->format);
    THookInfo info;
    // Both conversion calls take the height before the width.
    if (!context.ConvertToBitmap(planes, format, frame->height, frame->width)) {
        GlobalLogger().Log(&C, llError, "Cannot initialize the toRGB conversion context");
        info.StopHook = true;
    } else {
        info.Bitmap = context.Bitmap();
        info.FrameNumber = C.FHooks.HookFrameNumber;
        info.PTS = pts;
        try {
            C.FEvents.OnCustomHook(info);
        } catch (const std::exception& e) {
            GlobalLogger().Log(&C, llError, std::string("Error occurs OnCustomHook: ") + e.what());
            // What a throwing handler left in the bitmap is discarded, but the handler stays
            // installed unless it had set StopHook before.
            info.Update = false;
        } catch (...) {
            GlobalLogger().Log(&C, llError, "Error occurs OnCustomHook: ");
            info.Update = false;
        }
        if (info.Update && !context.UpdatePicture(planes, format, frame->height, frame->width)) {
            GlobalLogger().Log(&C, llError, "Cannot initialize the fromRGB conversion context");
            info.StopHook = true;
        }
    }
    // Reached by the handler's own wish or by a failed conversion, which would otherwise be logged
    // for every picture. It turns off the modules as well, leaving only deinterlacing for the
    // pictures that follow.
    if (info.StopHook) {
        C.FEvents.OnCustomHook = nullptr;
        S.Fusing_vhook = false;
    }
}

namespace {

// The size a preview shows picture at: its display shape (pixels widened or narrowed by the
// sample aspect ratio), scaled down as a whole to fit maxWidth x maxHeight (0: no limit on that
// side), so that the preview is neither squeezed nor stretched.
std::pair<int, int> PreviewSize(const AVFrame& picture, int maxWidth, int maxHeight) {
    const AVRational sar = picture.sample_aspect_ratio;
    const double widening = sar.num > 0 && sar.den > 0 ? double(sar.num) / sar.den : 1.0;
    // Example: 720x576 with an aspect ratio of 16:15 is 768 wide; a limit of 400x400 gives a scale
    // of 400/768 and a preview of 400x300. The scale starts at 1, so small pictures are not
    // enlarged.
    const double width = picture.width * widening, height = picture.height;
    double scale = 1.0;
    if (maxWidth > 0) scale = std::min(scale, maxWidth / width);
    if (maxHeight > 0) scale = std::min(scale, maxHeight / height);
    // A very flat picture could round to 0: 2000x1 limited to a width of 100 gives a height of
    // 0.05, raised to 1.
    return {std::max(1, int(std::lround(width * scale))),
            std::max(1, int(std::lround(height * scale)))};
}

// The coded picture as the realtime preview takes it: converted by the previewer's own call,
// straight into its bitmap, with the task's preview scaler.
class TPostHookPicture final : public TPreviewSource {
public:
    // Keeps a reference and a bare pointer, so the object must not outlive the RunPostHooks call
    // that makes it.
    TPostHookPicture(TRGBConvertContext& context, const AVFrame* picture)
        : FContext(context), FPicture(picture) {}

    bool CopyTo(TBitmap& target, int maxWidth, int maxHeight) const override {
        const auto [width, height] = PreviewSize(*FPicture, maxWidth, maxHeight);
        FFailed =
            !FContext.ConvertInto(PlanesOf(FPicture), static_cast<AVPixelFormat>(FPicture->format),
                                  FPicture->height, FPicture->width, target, width, height);
        return !FFailed;
    }
    bool Failed() const { return FFailed; }

private:
    TRGBConvertContext& FContext;
    const AVFrame* FPicture;
    // Mutable because CopyTo is const for the previewer, yet must leave its outcome for
    // RunPostHooks to read.
    mutable bool FFailed = false;
};

} // namespace

// Shows at most one preview per picture. The bitmap kind wins if it is on and has a handler;
// otherwise the paint kind is tried.
void TTranscode::RunPostHooks(const AVFrame* picture, int64_t pts) {
    std::lock_guard lock(PostHookLock());
    TPostHooks hooks = C.FPostHooks;
    const TConvertEvents& events = C.FEvents;
    const bool bitmap = (hooks & phBitmap) && events.OnPreviewBitmap;
    const TPostHook kind = bitmap ? phBitmap : phPreview;
    if (!bitmap && !(hooks & phPreview)) return;
    const int64_t now = FF.av_gettime();
    // Both times are in microseconds. Skipped pictures leave preview_last_time alone, so the
    // interval runs from the last preview: with 200000 and a last time of 1000000, a picture at
    // 1200000 is skipped and one at 1200001 shown.
    if (now - C.FHooks.preview_last_time <= C.PreviewInterval) return;
    TRGBConvertContext& context = C.FHooks.PostContext;
    TPreviewInfo info;
    info.FrameNumber = C.FHooks.HookFrameNumber;
    info.PTS = pts;
    bool switchOff = false; // the kind stays off for the rest of the task
    if (bitmap) {
        switchOff =
            !context.ConvertToBitmap(PlanesOf(picture), static_cast<AVPixelFormat>(picture->format),
                                     picture->height, picture->width);
        info.Bitmap = context.Bitmap();
        if (switchOff)
            GlobalLogger().Log(&C, llError, "Cannot initialize the toRGB conversion context");
        else
            events.OnPreviewBitmap(info);
    } else {
        // Conversion happens only if the previewer calls CopyTo; info.Picture points to this local
        // and is valid only during the event.
        const TPostHookPicture source(context, picture);
        info.Picture = &source;
        // A missing handler counts like one that returns false: the preview is closed.
        const bool open = events.OnPreviewPaint && events.OnPreviewPaint(info);
        switchOff = !open || source.Failed();
        if (source.Failed())
            GlobalLogger().Log(&C, llError, "Cannot initialize the toRGB conversion context");
    }
    // Only the kind just served goes off; if both were on, the other can serve later pictures.
    if (switchOff) hooks &= ~kind;
    // The time taken before the handler ran, so a slow handler's own time counts towards the
    // interval.
    C.FHooks.preview_last_time = now;
    if (hooks != C.FPostHooks) C.SetPostHooksLocked(hooks);
}

} // namespace lumavid

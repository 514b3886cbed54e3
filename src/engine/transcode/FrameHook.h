#pragma once

// Frame hooks of a task: the chain of loadable video hook modules ("vhook"), the bitmap contexts
// of the custom hook and of the previews, and the process-wide post-hook lock.

#include "engine/picture/RGBConvert.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lumavid {

// The planes of a picture (plane pointers and line sizes; the pixels stay the frame's).
TPicturePlanes PlanesOf(const AVFrame* picture);

// Held while a frame preview is produced and while the post hooks of a task change.
std::mutex& PostHookLock();

// A video hook module's entry points, as exported by the module (C linkage):
//   int  Configure(void** ctx, int argc, char* argv[]);   0 = accepted
//   void Process(void* ctx, TPicturePlanes* picture, int pix_fmt, int width, int height,
//                int64_t pts_us);
//   void Release(void* ctx);
// The picture is described by four plane pointers and four line sizes, and is changed in place.
using TFrameHookConfigure = int (*)(void** ctx, int argc, char* argv[]);
using TFrameHookProcess = void (*)(void* ctx, TPicturePlanes* picture, int pixFmt, int width,
                                   int height, int64_t pts);
using TFrameHookRelease = void (*)(void* ctx);

// The chain of one task. Modules are loaded once per process and stay loaded.
class TFrameHookChain {
public:
    TFrameHookChain() = default;
    ~TFrameHookChain() { Release(); }
    TFrameHookChain(const TFrameHookChain&) = delete;
    TFrameHookChain& operator=(const TFrameHookChain&) = delete;

    // Adds a module from its arguments (args[0] = module path): 0, or -1 (module not loaded),
    // -2 (no arguments or a missing entry point), -22 (configuration refused).
    int Add(const std::vector<std::string>& args);
    // Calls every module's Process on the picture, in chain order.
    void Process(TPicturePlanes& picture, AVPixelFormat pixFmt, int width, int height, int64_t pts);
    // Calls every module's Release and empties the chain.
    void Release();
    bool Empty() const { return FEntries.empty(); }

private:
    struct TEntry {
        TFrameHookConfigure Configure = nullptr;
        TFrameHookProcess Process = nullptr;
        TFrameHookRelease Release = nullptr;
        void* ctx = nullptr;
    };
    std::vector<TEntry> FEntries;
};

// The hook state a converter keeps across runs; reset between tasks.
struct TFrameHookState {
    TRGBConvertContext HookContext; // the custom hook's bitmap
    TRGBConvertContext PostContext; // the previews' bitmap
    int HookFrameNumber = 0;        // pre-processed pictures of the task; the first is 1
    int64_t preview_last_time = 0;  // µs of wall clock of the last preview
    TFrameHookChain Chain;

    void Reset();
};

} // namespace lumavid

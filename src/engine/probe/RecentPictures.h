#pragma once

// The pictures a probe decoded one after another since the last key frame, so that a step back
// (and the steps forward again after it) is a look-up instead of a seek and a decode from the key
// frame. The pictures are references to the decoder's frames, not copies.

#include "engine/runtime/AVResources.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace lumavid {

struct TRecentPicture {
    TFramePtr Frame;
    std::int64_t Position = -1; // byte position of the file when its decode began
    std::int64_t Time = 0;      // µs from the stream's start; INT64_MIN without a time
    std::size_t Bytes = 0;      // its picture data
};

class TRecentPictures {
public:
    // Bounds of what is kept; the oldest pictures go first.
    static constexpr std::size_t kMaxPictures = 64;
    static constexpr std::size_t kMaxBytes = std::size_t(256) << 20;

    // After a seek, a flush or a change of stream the decoder starts afresh.
    void Clear();
    // A picture just decoded, which is now the one shown. Only valid while the newest picture is
    // shown (the decoder continues after it); a key frame starts the run again. A picture that
    // cannot be referenced is not kept, and then neither is anything before it.
    void Add(const AVFrame& frame, std::int64_t position, std::int64_t time);
    // The picture before, resp. after, the one shown, which becomes the one shown; nullptr when
    // it is not held (the shown picture is the oldest, resp. newest).
    const TRecentPicture* StepBack();
    const TRecentPicture* StepForward();
    // The first picture that starts at or after time, found at or before the one shown, which
    // becomes the one shown; nullptr when the pictures held do not tell which one it is (the
    // shown one starts before time, no held picture starts before time, or one has no time).
    const TRecentPicture* StepBackTo(std::int64_t time);

private:
    void DropOldest();

    std::deque<TRecentPicture> FPictures;
    std::size_t FBytes = 0;
    std::size_t FShown = 0; // index of the picture shown; meaningful while pictures are held
};

} // namespace lumavid

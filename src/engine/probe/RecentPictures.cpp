/*
 * Keeps a run of decoded pictures in the order they were added, with an index on the one shown.
 * Add appends and shows the newest; the steps only move the index and return pointers into the
 * deque, which a later Add or Clear can invalidate.
 */
#include "engine/probe/RecentPictures.h"

#include "engine/converter/FFmpeg.h"

#include <climits>

namespace lumavid {

void TRecentPictures::Clear() {
    FPictures.clear();
    FBytes = 0;
    FShown = 0;
}

void TRecentPictures::Add(const AVFrame& frame, std::int64_t position, std::int64_t time) {
    if (frame.key_frame) Clear();
    const int size = FF.av_image_get_buffer_size(static_cast<AVPixelFormat>(frame.format),
                                                 frame.width, frame.height, 1);
    TFramePtr copy(size > 0 ? FF.av_frame_clone(&frame) : nullptr);
    if (!copy) {
        // With this picture left out, its neighbours would look adjacent to a step, so the run is
        // emptied.
        Clear();
        return;
    }
    FPictures.push_back({std::move(copy), position, time, std::size_t(size)});
    FBytes += std::size_t(size);
    // The newest picture stays even if it alone exceeds kMaxBytes, so the index below cannot wrap.
    while (FPictures.size() > 1 &&
           (FPictures.size() > kMaxPictures || FBytes > kMaxBytes))
        DropOldest();
    FShown = FPictures.size() - 1;
}

void TRecentPictures::DropOldest() {
    FBytes -= FPictures.front().Bytes;
    FPictures.pop_front();
}

const TRecentPicture* TRecentPictures::StepBack() {
    if (FPictures.empty() || FShown == 0) return nullptr;
    return &FPictures[--FShown];
}

const TRecentPicture* TRecentPictures::StepForward() {
    if (FPictures.empty() || FShown + 1 >= FPictures.size()) return nullptr;
    return &FPictures[++FShown];
}

const TRecentPicture* TRecentPictures::StepBackTo(std::int64_t time) {
    if (FPictures.empty() || FPictures[FShown].Time == INT64_MIN || FPictures[FShown].Time < time)
        return nullptr;
    // Pictures follow one another: the answer is the one after the last that starts before time.
    for (std::size_t i = FShown; i > 0; --i) {
        const std::int64_t before = FPictures[i - 1].Time;
        if (before == INT64_MIN) return nullptr;
        // With times 0, 40, 80 and the last shown, time 30 stops here at i = 1 and gives 40.
        if (before < time) {
            FShown = i;
            return &FPictures[i];
        }
    }
    return nullptr;
}

} // namespace lumavid

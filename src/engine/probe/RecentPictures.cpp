#include "engine/probe/RecentPictures.h"

#include "engine/converter/FFmpeg.h"

namespace lumavid {

void TRecentPictures::Clear() {
    FPictures.clear();
    FBytes = 0;
    FShown = 0;
}

void TRecentPictures::Add(const AVFrame& frame, std::int64_t position) {
    if (frame.key_frame) Clear();
    const int size = FF.av_image_get_buffer_size(static_cast<AVPixelFormat>(frame.format),
                                                 frame.width, frame.height, 1);
    TFramePtr copy(size > 0 ? FF.av_frame_clone(&frame) : nullptr);
    if (!copy) {
        Clear();
        return;
    }
    FPictures.push_back({std::move(copy), position, std::size_t(size)});
    FBytes += std::size_t(size);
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

} // namespace lumavid

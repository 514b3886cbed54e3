/*
 * Holds one picture between a converting thread and its painter, newer frames replacing older
 * ones. PaintFrame stores and Paint reads under FLock. FWaiting limits notices to one at a time:
 * StoredFirst sets it, and FrameShown must clear it before another StoredFirst can be returned.
 */
#include "preview/realtime/PreviewFrame.h"

#include <algorithm>

namespace lumavid {

void TPreviewArea::Set(int width, int height) {
    // Both sizes share one atomic value, so a reader never pairs a new width with an old height:
    // 640 x 360 is stored as 640 << 32 | 360.
    FSize =
        std::uint64_t(std::uint32_t(std::max(width, 0))) << 32 | std::uint32_t(std::max(height, 0));
}

std::pair<int, int> TPreviewArea::Size() const {
    const std::uint64_t size = FSize;
    return {int(size >> 32), int(size & 0xffffffffu)};
}

TPreviewFrame::TStored TPreviewFrame::PaintFrame(const TPreviewInfo& info, int maxWidth,
                                                 int maxHeight) {
    std::unique_lock lock(FLock, std::try_to_lock);
    // Here the lock is held elsewhere, so FClosed is read without it, which is why it is atomic.
    if (!lock.owns_lock()) return FClosed ? TStored::Closed : TStored::Skipped;
    if (FClosed) return TStored::Closed;
    if (info.Picture == nullptr) return TStored::Skipped;
    // Converted straight into the stored picture, whose buffer is reused while the size stays.
    if (!info.Picture->CopyTo(FBitmap, maxWidth, maxHeight) || FBitmap.Empty()) {
        // A failed conversion also drops the previous picture, so Paint returns false until a
        // frame is stored.
        FBitmap = TBitmap();
        return TStored::Skipped;
    }
    FFrameNumber = info.FrameNumber;
    FPTS = info.PTS;
    if (FWaiting) return TStored::Stored;
    FWaiting = true;
    return TStored::StoredFirst;
}

void TPreviewFrame::Close() {
    std::lock_guard lock(FLock);
    FClosed = true;
    FBitmap = TBitmap();
}

bool TPreviewFrame::Closed() const {
    std::lock_guard lock(FLock);
    return FClosed;
}

void TPreviewFrame::FrameShown() {
    std::lock_guard lock(FLock);
    FWaiting = false;
}

bool TPreviewFrame::Paint(const std::function<void(const TBitmap& picture)>& painter) const {
    std::lock_guard lock(FLock);
    if (FClosed || FBitmap.Empty()) return false;
    // The painter runs with FLock held, so it must not call this object's locking methods.
    painter(FBitmap);
    return true;
}

int TPreviewFrame::FrameNumber() const {
    std::lock_guard lock(FLock);
    return FFrameNumber;
}

std::int64_t TPreviewFrame::PTS() const {
    std::lock_guard lock(FLock);
    return FPTS;
}

} // namespace lumavid

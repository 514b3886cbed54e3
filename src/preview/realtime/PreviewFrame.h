#pragma once

// The picture of one realtime previewer, handed from a converting thread to the UI. No Qt.
//
// The converting thread converts each preview frame straight into the stored picture (PaintFrame),
// scaled down to the size it is shown at, and never waits for the UI: when the UI is painting the
// previous picture at that moment, the new one is skipped unconverted. The UI paints from the
// stored picture under the same lock. So the previewer holds the one picture of its task, and
// nothing of the converter's is used after PaintFrame returns.

#include "engine/component/FFEvents.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

namespace lumavid {

// The size, in device pixels, that the previewers are shown at: set by the UI, read by the
// converting threads. 0 x 0 until known.
class TPreviewArea {
public:
    void Set(int width, int height);
    // Width and height, read together.
    std::pair<int, int> Size() const;

private:
    std::atomic<std::uint64_t> FSize{0};
};

class TPreviewFrame {
public:
    enum class TStored {
        Closed,     // the previewer is closed: nothing stored
        Skipped,    // the UI was painting: this frame is skipped
        Stored,     // stored; the UI has already been told of an earlier frame it has not shown
        StoredFirst // stored, and no frame waits to be shown: tell the UI
    };

    // Converting thread: the picture, scaled down to at most maxWidth x maxHeight (0: as it is).
    TStored PaintFrame(const TPreviewInfo& info, int maxWidth, int maxHeight);
    // Any thread: no more frames are stored and the picture's memory is freed.
    void Close();
    bool Closed() const;

    // UI: the frame the UI was told of is being shown; the next stored frame tells it again.
    void FrameShown();
    // UI: calls painter with the stored picture under the lock; false (no call) when there is none.
    bool Paint(const std::function<void(const TBitmap& picture)>& painter) const;
    int FrameNumber() const;
    std::int64_t PTS() const;

private:
    mutable std::mutex FLock;
    TBitmap FBitmap;
    int FFrameNumber = 0;
    std::int64_t FPTS = 0;
    std::atomic<bool> FClosed{false}; // written under the lock; read without it by PaintFrame
    bool FWaiting = false;            // the UI was told of a frame and has not shown it yet
};

} // namespace lumavid

#pragma once

// What the player hands to its host: states, notifications and pictures. No media-library types,
// so that the GUI can include it.

#include "engine/picture/Bitmap.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumavid {

enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

struct TPlayerNotification {
    enum TKind { nkPosition, nkState };
    TKind Kind = nkPosition;
    std::int64_t Value = 0; // µs from the file start for nkPosition, a TPlayState for nkState
};

// The ten-slot notification ring: a notification of the same kind as the newest queued one
// replaces it (a slow receiver sees only the latest position), and when the ring is full the
// oldest is dropped. Thread-safe.
class TNotificationRing {
public:
    static constexpr std::size_t Slots = 10;

    // True when the ring was empty before (the receiver must be woken).
    bool Push(const TPlayerNotification& n);
    bool Take(TPlayerNotification& out);

private:
    std::mutex FLock;
    std::vector<TPlayerNotification> FItems;
};

// One picture for the display: a 24-bit bitmap already scaled to the rectangle it is meant for,
// the display aspect to keep when the display area changed meanwhile, and text subtitles to draw
// over it (bitmap subtitles are already blended into the picture).
struct TPreviewPicture {
    std::shared_ptr<const TBitmap> Bitmap;
    double Aspect = 1;
    std::int64_t PTS = 0; // µs from the file start
    std::vector<std::string> SubtitleLines;
};

// What the player tells its host. The calls come from the player's threads (OnFileOpen from the
// thread that calls Open) and must return quickly; they may not call back into the player.
class TPlayerEvents {
public:
    virtual ~TPlayerEvents() = default;
    // A file was opened: its duration (µs, 0 for an image sequence, -1 when unknown) and the
    // video size (-1 x -1 without video).
    virtual void OnFileOpen(std::int64_t duration, int frameWidth, int frameHeight) = 0;
    // Notifications are waiting in the ring (TPlayer::TakeNotification); sent when the ring stops
    // being empty.
    virtual void OnNotificationsPending() = 0;
    // The picture to show now; replaces any picture not yet drawn.
    virtual void OnPicture(TPreviewPicture picture) = 0;
    // The samples (signed 16-bit, channels interleaved) just handed to the audio device, on the
    // audio thread; for measurements. Must not block.
    virtual void OnAudioPlayed(const std::int16_t* samples, int count) {}
};

} // namespace lumavid

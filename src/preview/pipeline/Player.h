#pragma once

// The preview player: plays one file at a time into a host that draws the pictures it is handed
// (TPlayerEvents) while the audio goes to SDL's audio device. Qt-free; no media-library types in
// this header. Every operation is called from one thread, the host's (normally the main thread);
// the player's own threads reach the host only through TPlayerEvents.

#include "preview/pipeline/PlayerTypes.h"
#include "preview/pipeline/SyncRules.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace lumavid {

class TPlayback;

// Settings read by Open.
struct TPlayerSettings {
    double AspectRatio = 0; // > 0 forced display aspect, 0 from the stream, < 0 fill the display
    int AudioVolume = 128;  // 0 ... 128
    bool Mute = false;
    bool DisableAudio = false;
    bool DisableVideo = false;
    bool DisableDisplay = false; // also disables the video
    TAVSyncType av_sync_type = AV_SYNC_AUDIO_MASTER;
    // Which stream of each kind plays: n selects the (n+1)-th, -1 none.
    int wanted_audio_stream = 0;
    int wanted_video_stream = 0;
    int wanted_subtitle_stream = 0;
};

// The size of the host's display area, written by the host and read by the decoding threads.
struct TDisplaySize {
    std::atomic<int> Width{0};
    std::atomic<int> Height{0};
};

class TPlayer {
public:
    explicit TPlayer(TPlayerEvents& events);
    ~TPlayer(); // stops playback
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // The player's libraries (the media libraries and SDL) through the process-wide loader, path
    // tried first; false with LastErrMsg set.
    bool LoadAVLib(const std::string& path);
    bool AVLibLoaded() const;

    // Stops what plays, then opens fileName (UTF-8) and starts playing it; with paused the first
    // picture is shown and playback waits paused. False with LastErrMsg set (nothing plays).
    bool Open(const std::string& fileName, bool paused);
    // Ends playback and returns once every thread of it has ended; psStop is notified. Nothing
    // happens when no file is open. Never waits on a blocked read: reads are interrupted.
    void Stop();
    bool IsOpen() const { return FPlayback != nullptr; }

    // Pause toggling, with psPause / psResume notified; Pause and Resume do nothing when already
    // in that state. Pausing waits up to 250 ms for the first picture after an open or a seek.
    void Pause();
    void Resume();
    void TogglePause();
    bool Paused() const;
    // Shows the next picture and stays paused; psStep is notified.
    void StepToNextFrame();
    // Absolute seek to pts µs from the file start, limited to the duration; ignored while a seek
    // is pending. When paused, the picture at the new place is shown.
    void Seek(std::int64_t pts);

    // The picture on screen at the video's own size, and its time (µs from the file start); an
    // empty bitmap and -1 without video or before the first picture.
    TBitmap CurrentFrame(std::int64_t& pts) const;

    // Takes the oldest pending notification; PlayState follows the states taken.
    bool TakeNotification(TPlayerNotification& out);
    TPlayState PlayState() const { return FPlayState; }

    TDisplaySize& DisplaySize() { return FDisplaySize; }
    TPlayerSettings Settings;

    const std::string& FileName() const { return FFileName; }
    const std::string& LastErrMsg() const { return FLastErrMsg; }
    // µs; -1 when unknown or no file is open.
    std::int64_t Duration() const;

private:
    TPlayerEvents& FEvents;
    TNotificationRing FRing;
    TDisplaySize FDisplaySize;
    std::unique_ptr<TPlayback> FPlayback;
    std::string FFileName;
    std::string FLastErrMsg;
    TPlayState FPlayState = psStop;
};

} // namespace lumavid

// The display thread: shows each picture when its time has come (handing it to the host), draws
// the waveform of files without video, retires subtitles, and sends position and state
// notifications.

#include "preview/pipeline/Playback.h"

#include <chrono>
#include <cmath>

namespace lumavid {

namespace {

constexpr double AudioOnlyRefresh = 0.04;
constexpr double IdleRefresh = 0.1;
constexpr auto PictureWait = std::chrono::milliseconds(40);
constexpr std::int64_t PositionStep = 10000; // µs

std::chrono::steady_clock::time_point SteadyTime(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
}

} // namespace

void TPlayback::DisplayLoop() {
    PushState(psPlay);
    if (FPaused) PushState(psPause);
    double next = Now();
    while (!FAbort) {
        {
            std::unique_lock lock(FWakeLock);
            FWakeCond.wait_until(lock, SteadyTime(next), [&] { return FWake; });
            FWake = false;
        }
        if (FAbort) break;
        // A seek shows its first picture at once, whatever the old schedule said.
        if (FDisplaySerial != FSerial || Now() >= next) next = Refresh();
    }
}

// One refresh; the time of the next.
double TPlayback::Refresh() {
    if (FDisplaySerial != FSerial) {
        FDisplaySerial = FSerial;
        FEndReported = false;
        FSubCurrent.reset();
        FSubNext.reset();
    }
    double delay = IdleRefresh;
    if (FVideo.Open()) {
        TQueuedPicture picture;
        const TQueueGet got =
            FPictures.GetUntil(picture, std::chrono::steady_clock::now() + PictureWait);
        delay = 0;
        if (got == TQueueGet::Item && picture.Serial == FSerial) delay = ShowPicture(picture);
    } else if (FAudio.Open()) {
        ShowWaveform();
        delay = AudioOnlyRefresh;
    }
    CheckPositionAndEnd();
    return Now() + delay;
}

// A clock left over from before the last seek gives no reading, as if it had not been set.
std::optional<double> TPlayback::MasterClockLocked(double now) const {
    const int serial = FSerial;
    switch (FSyncType) {
    case AV_SYNC_AUDIO_MASTER:
        if (FAudioClock.ValidFor(serial)) return FAudioClock.Get(now);
        return std::nullopt;
    case AV_SYNC_EXTERNAL_CLOCK:
        if (FExternalClock.ValidFor(serial)) return FExternalClock.Get(now);
        return std::nullopt;
    default:
        return VideoClockLocked(now);
    }
}

std::optional<double> TPlayback::VideoClockLocked(double now) const {
    if (!FHaveVideoPts || FVideoPtsSerial != FSerial) return std::nullopt;
    return FVideoCurrentPts + (FPaused ? 0 : now - FVideoCurrentPtsTime);
}

// Shows the picture now; the wait before the next one.
double TPlayback::ShowPicture(TQueuedPicture& picture) {
    const double now = Now();
    std::optional<double> master;
    double pausedFor;
    {
        std::lock_guard lock(FClockLock);
        FVideoCurrentPts = picture.Pts;
        FVideoCurrentPtsTime = now;
        FVideoPtsSerial = picture.Serial;
        FHaveVideoPts = true;
        if (picture.Flush || !FExternalClock.Valid()) {
            FExternalClock.Set(picture.Pts, now, picture.Serial);
            FExternalClock.SetPaused(FPaused, now);
        }
        pausedFor = FFrameTimerShift;
        FFrameTimerShift = 0;
        if (FSyncType != AV_SYNC_VIDEO_MASTER) master = MasterClockLocked(now);
    }
    FFrameTimer.Shift(pausedFor);
    if (picture.Flush) FFrameTimer.Restart(now);
    const double diff = master ? picture.Pts - *master : 0;
    const double delay =
        FFrameTimer.NextDelay(picture.Pts, picture.Flush, master ? &diff : nullptr, now);

    UpdateSubtitles(picture.Pts);
    TPreviewPicture shown;
    shown.Aspect = picture.Aspect;
    shown.PTS = std::int64_t(std::llround(picture.Pts * 1000000)) - FStartTime;
    DrawSubtitles(*picture.Bitmap, *picture.Frame, picture.Pts, shown.SubtitleLines);
    shown.Bitmap = std::move(picture.Bitmap);
    {
        std::lock_guard lock(FShownLock);
        FShownFrame = std::move(picture.Frame);
        FShownPts = picture.Pts;
    }
    FEvents.OnPicture(std::move(shown));
    FPictureShown = true;
    return delay;
}

void TPlayback::ShowWaveform() {
    int width = FDisplaySize.Width, height = FDisplaySize.Height;
    if (width <= 0 || height <= 0) {
        width = 640;
        height = 480;
    }
    auto bitmap = std::make_shared<TBitmap>(width, height);
    FWaveform.Draw(*bitmap, FPaused);
    TPreviewPicture shown;
    shown.Aspect = double(width) / height;
    shown.Bitmap = std::move(bitmap);
    FEvents.OnPicture(std::move(shown));
}

// Position: the master clock (the audio clock for files without video; the last picture's time
// until that clock runs), held at the duration once reached, reported when it moved on by more
// than 10 ms. After a seek nothing is reported until a clock has been set at the new place. The
// end: every queue has run empty after the input ended, reported once per open or seek.
void TPlayback::CheckPositionAndEnd() {
    if (FIsImage2) return;
    std::optional<double> clock;
    {
        std::lock_guard lock(FClockLock);
        const double now = Now();
        clock = FVideo.Open()                   ? MasterClockLocked(now)
                : FAudioClock.ValidFor(FSerial) ? std::optional(FAudioClock.Get(now))
                                                : std::nullopt;
        if (!clock) clock = VideoClockLocked(now);
    }
    if (clock) {
        std::int64_t position =
            std::max<std::int64_t>(std::llround(*clock * 1000000) - FStartTime, 0);
        if (!FVideo.Open() && FAudioDuration > 0 && position >= FAudioDuration &&
            FDuration > position)
            position = FDuration;
        if (FDuration > 0 && position >= FDuration) {
            position = FDuration;
            if (FLastPosition != position) FLastPosition = -1;
        }
        // Between seeks the position only grows: the clock it is read from may change (the
        // first picture's time until the sound starts), and the slider must not step back.
        const bool seeked = FPositionSerial != FSerial;
        if (FLastPosition < 0 || seeked || position - FLastPosition > PositionStep) {
            FPositionSerial = FSerial;
            FLastPosition = position;
            if (FRing.Push({TPlayerNotification::nkPosition, position}))
                FEvents.OnNotificationsPending();
        }
    }
    const int serial = FSerial;
    const bool ended =
        FEOF && !FReading && FAudio.Queue.Count() == 0 && FVideo.Queue.Count() == 0 &&
        FSubtitle.Queue.Count() == 0 &&
        (!FVideo.Open() || (FVideoDrainedSerial == serial && FPictures.Count() == 0)) &&
        (!FAudio.Open() || (FAudioDrainedSerial == serial && FAudioBufEmpty));
    if (ended && !FEndReported) {
        FEndReported = true;
        // The last picture may end before the file does: the end is reported at the duration.
        if (FDuration > 0 && FLastPosition != FDuration) {
            FLastPosition = FDuration;
            if (FRing.Push({TPlayerNotification::nkPosition, FDuration}))
                FEvents.OnNotificationsPending();
        }
        PushState(psEnd);
    }
}

} // namespace lumavid

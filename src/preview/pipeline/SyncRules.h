#pragma once

// The player's timing rules, free of threads and of the media libraries: the clocks, the choice
// of the master clock, the delay before the next picture, the audio drift correction, the reader's
// "enough queued" rule and the display rectangle. Times are seconds unless a name says otherwise.

#include <cstddef>
#include <cstdint>

namespace lumavid {

inline constexpr double SyncThreshold = 0.01;     // smallest delay compared against the drift
inline constexpr double NoSyncThreshold = 10.0;   // larger differences are not corrected
inline constexpr double MaxFrameDelay = 2.0;      // larger (or non-positive) steps: previous delay
inline constexpr double InitialFrameDelay = 0.04; // before two pictures have been seen
inline constexpr int AudioDiffAvgCount = 20;      // drift measurements before correcting
inline constexpr int SampleCorrectionPercent = 10;

inline constexpr std::int64_t MaxQueuedBytes = 15728640; // all three packet queues together
inline constexpr std::int64_t EnoughAudioBytes = 327680; // audio queue counted as enough
inline constexpr std::size_t EnoughPackets = 5;          // video or subtitle queue, likewise

// A clock that runs with the wall time from the last value it was set to, unless paused. It
// remembers the seek serial of what set it: after a seek it is stale until set again.
class TClock {
public:
    void Set(double pts, double now, int serial = 0) {
        FPts = pts;
        FTime = now;
        FSerial = serial;
        FValid = true;
    }
    // The value at now; 0 until the clock has been set.
    double Get(double now) const { return FValid ? FPts + (FPaused ? 0 : now - FTime) : 0; }
    // Freezes (or restarts) the clock at its value of now.
    void SetPaused(bool paused, double now);
    bool Valid() const { return FValid; }
    // Set under the given serial (the current one: not left over from before a seek).
    bool ValidFor(int serial) const { return FValid && FSerial == serial; }
    void Invalidate() { FValid = false; }

private:
    double FPts = 0;
    int FSerial = 0;
    double FTime = 0;
    bool FPaused = false;
    bool FValid = false;
};

enum TAVSyncType { AV_SYNC_AUDIO_MASTER, AV_SYNC_VIDEO_MASTER, AV_SYNC_EXTERNAL_CLOCK };

// The clock that actually leads for the wanted type and the streams that play: video master
// follows the video (else the audio); audio master follows the audio, and without audio the
// external clock, so that pictures still keep to the wall time.
TAVSyncType EffectiveSyncType(TAVSyncType wanted, bool hasAudio, bool hasVideo);

// The picture timing state of the display (frame_timer, frame_last_pts, frame_last_delay).
class TFrameTimer {
public:
    // Starts over at now (opening, or the first picture after a seek).
    void Reset(double now);
    // The wait before the picture after the one of time pts, which is shown now. flush marks the
    // first picture after a seek. masterDiff is pts minus the master clock when the video follows
    // another clock (nullptr when the video is the master). At least 0.01 s.
    double NextDelay(double pts, bool flush, const double* masterDiff, double now);
    // The first picture after a seek: the schedule starts at now, the last delay is kept.
    void Restart(double now) { FFrameTimer = now; }
    // A pause of the given length: the schedule moves on by as much.
    void Shift(double seconds) { FFrameTimer += seconds; }
    double LastDelay() const { return FLastDelay; }

private:
    double FFrameTimer = 0;
    double FLastPts = 0;
    double FLastDelay = InitialFrameDelay;
};

// The corrected delay of step 2 alone (exposed for its tests): delay 0 when the picture is late by
// at least the threshold, twice the delay when it is early by as much, else unchanged.
double SyncedDelay(double delay, double diff);

// Averaged audio drift against a master clock that is not the audio.
class TAudioDrift {
public:
    explicit TAudioDrift(int sampleRate);
    // The number of sample frames to play in place of samples, for diff = audio clock minus
    // master clock: unchanged until 20 measurements are averaged and while the average stays
    // under the threshold; else samples + diff x rate, within 90 % ... 110 % of samples.
    int WantedSamples(int samples, double diff);
    void Reset();

private:
    const int FSampleRate;
    const double FCoef;
    const double FThreshold;
    double FCum = 0;
    int FCount = 0;
};

// What the reader has queued; it pauses while this is enough.
struct TQueueLevels {
    std::int64_t AudioBytes = 0, VideoBytes = 0, SubtitleBytes = 0;
    std::size_t VideoPackets = 0, SubtitlePackets = 0;
    bool HasAudio = false, HasVideo = false, HasSubtitles = false;
};
bool ReaderHasEnough(const TQueueLevels& q);

// Where a picture goes inside a display area: centred, aspect kept, sides even.
struct TDisplayRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TDisplayRect&) const = default;
};
// The display aspect of a width x height picture: forced when > 0; the display's own when < 0;
// else the sample aspect (sarNum/sarDen, 1 when unknown) times width / height.
double PictureAspect(double forced, int sarNum, int sarDen, int width, int height, int displayWidth,
                     int displayHeight);
TDisplayRect FitDisplayRect(double aspect, int displayWidth, int displayHeight);

} // namespace lumavid

/*
 * Turns clock readings, queue levels and picture sizes into delays, sample counts and rectangles.
 * The caller passes in the current time, and what must be remembered sits in the clock, frame
 * timer and drift objects, which do no locking. NextDelay passes its delay through SyncedDelay
 * when another clock leads.
 */
#include "preview/pipeline/SyncRules.h"

#include <algorithm>
#include <cmath>

namespace lumavid {

void TClock::SetPaused(bool paused, double now) {
    if (paused == FPaused) return;
    // The value must be read before FPaused changes. Set to 5 at time 100 and paused at 103, the
    // clock holds 8, and resuming at 110 continues from 8.
    FPts = Get(now);
    FTime = now;
    FPaused = paused;
}

TAVSyncType EffectiveSyncType(TAVSyncType wanted, bool hasAudio, bool hasVideo) {
    switch (wanted) {
    case AV_SYNC_VIDEO_MASTER:
        return hasVideo || !hasAudio ? AV_SYNC_VIDEO_MASTER : AV_SYNC_AUDIO_MASTER;
    case AV_SYNC_AUDIO_MASTER:
        return hasAudio ? AV_SYNC_AUDIO_MASTER : AV_SYNC_EXTERNAL_CLOCK;
    default:
        return AV_SYNC_EXTERNAL_CLOCK;
    }
}

void TFrameTimer::Reset(double now) {
    FFrameTimer = now;
    FLastPts = 0;
    FLastDelay = InitialFrameDelay;
}

double SyncedDelay(double delay, double diff) {
    if (std::fabs(diff) >= NoSyncThreshold) return delay;
    // With a delay of 0.04, a picture 0.05 late gets 0 and one 0.05 early gets 0.08.
    const double threshold = std::max(delay, SyncThreshold);
    if (diff <= -threshold) return 0;
    if (diff >= threshold) return 2 * delay;
    return delay;
}

double TFrameTimer::NextDelay(double pts, bool flush, const double* masterDiff, double now) {
    double delay = pts - FLastPts;
    if (delay <= 0 || delay >= MaxFrameDelay || flush)
        delay = FLastDelay;
    else
        FLastDelay = delay;
    FLastPts = pts;
    if (masterDiff) delay = SyncedDelay(delay, *masterDiff);
    // Delays add up on a schedule, not on now, so late wake-ups don't accumulate: schedule 10.04
    // at now 10.01 waits 0.03.
    FFrameTimer += delay;
    return std::max(FFrameTimer - now, SyncThreshold);
}

TAudioDrift::TAudioDrift(int sampleRate)
    : FSampleRate(sampleRate), FCoef(std::exp(std::log(0.01) / AudioDiffAvgCount)),
      FThreshold(2048.0 / sampleRate) {}

void TAudioDrift::Reset() {
    FCum = 0;
    FCount = 0;
}

int TAudioDrift::WantedSamples(int samples, double diff) {
    if (std::fabs(diff) >= NoSyncThreshold) {
        Reset();
        return samples;
    }
    // Older measurements fade by FCoef, about 0.794, so one 20 steps back weighs 1 %. Multiplying
    // by 1 - FCoef turns the sum into an average.
    FCum = diff + FCoef * FCum;
    if (FCount < AudioDiffAvgCount) {
        ++FCount;
        return samples;
    }
    const double avg = FCum * (1 - FCoef);
    if (std::fabs(avg) < FThreshold) return samples;
    // The average only decides whether to correct; the latest diff sets the amount. At 48000 Hz,
    // 1024 samples and diff 0.05 ask for 3424, limited to 1126.
    const int wanted = samples + int(std::lround(diff * FSampleRate));
    const int least = samples * (100 - SampleCorrectionPercent) / 100;
    const int most = samples * (100 + SampleCorrectionPercent) / 100;
    return std::clamp(wanted, least, most);
}

bool ReaderHasEnough(const TQueueLevels& q) {
    // The byte limit comes first, so it holds even while one stream is still short.
    if (q.AudioBytes + q.VideoBytes + q.SubtitleBytes > MaxQueuedBytes) return true;
    return (!q.HasAudio || q.AudioBytes > EnoughAudioBytes) &&
           (!q.HasVideo || q.VideoPackets > EnoughPackets) &&
           (!q.HasSubtitles || q.SubtitlePackets > EnoughPackets);
}

double PictureAspect(double forced, int sarNum, int sarDen, int width, int height, int displayWidth,
                     int displayHeight) {
    if (forced > 0) return forced;
    if (forced < 0 && displayWidth > 0 && displayHeight > 0)
        return double(displayWidth) / displayHeight;
    if (width <= 0 || height <= 0) return 1;
    const double sar = sarNum > 0 && sarDen > 0 ? double(sarNum) / sarDen : 1.0;
    return sar * width / height;
}

TDisplayRect FitDisplayRect(double aspect, int displayWidth, int displayHeight) {
    if (displayWidth <= 0 || displayHeight <= 0 || aspect <= 0) return {};
    int height = displayHeight;
    // Full height is tried first. Aspect 2 in 800 x 600 would need width 1200, so it becomes 800 x
    // 400 at (0, 100).
    int width = int(std::lround(height * aspect)) & ~1;
    if (width > displayWidth) {
        width = displayWidth;
        height = int(std::lround(width / aspect)) & ~1;
    }
    return {(displayWidth - width) / 2, (displayHeight - height) / 2, width, height};
}

} // namespace lumavid

// The player's timing rules: frame delays against the master clock, the audio drift correction,
// the clocks, the reader's throttle, the display rectangle and the notification ring.

#include "preview/pipeline/SyncRules.h"

#include "preview/pipeline/PlayerTypes.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

// diff = picture time minus master clock.
TEST(SyncRules, DelayFollowsTheMasterClock) {
    struct Case {
        double delay, diff, expected;
    } cases[] = {
        {0.04, 0.0, 0.04},                           // in step
        {0.04, -0.5, 0.0},                           // video 0.5 s behind: show at once
        {0.04, -0.04, 0.0},                          // behind by exactly the threshold
        {0.04, -0.03, 0.04},                         // behind by less
        {0.04, 0.05, 0.08},                          // ahead by more than a frame: doubled
        {0.04, 12.0, 0.04},                          // 10 s or more apart: no correction
        {0.04, -10.0, 0.04},    {0.005, -0.01, 0.0}, // the threshold is at least 0.01 s
        {0.005, -0.009, 0.005},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SyncedDelay(c.delay, c.diff), c.expected) << c.delay << " " << c.diff;
}

TEST(SyncRules, FrameTimerAbsorbsDriftAndIgnoresJumps) {
    TFrameTimer t;
    t.Reset(100.0);
    // First picture at 0.04 after the start: a normal step.
    EXPECT_NEAR(t.NextDelay(0.04, false, nullptr, 100.0), 0.04, 1e-9);
    // Shown 10 ms late: the next wait is shorter by as much.
    EXPECT_NEAR(t.NextDelay(0.08, false, nullptr, 100.05), 0.03, 1e-9);
    // A timestamp jump of 5 s keeps the previous delay, so playback does not stall.
    EXPECT_NEAR(t.NextDelay(5.08, false, nullptr, 100.08), 0.04, 1e-9);
    EXPECT_NEAR(t.LastDelay(), 0.04, 1e-9);
    // Backwards, and the first picture after a seek: the previous delay as well.
    EXPECT_NEAR(t.NextDelay(1.0, false, nullptr, 100.12), 0.04, 1e-9);
    t.Restart(200.0);
    EXPECT_NEAR(t.NextDelay(1.5, true, nullptr, 200.0), 0.04, 1e-9);
    // Far behind the schedule: never less than 10 ms.
    EXPECT_NEAR(t.NextDelay(1.54, false, nullptr, 300.0), 0.01, 1e-9);
}

TEST(SyncRules, AudioDriftIsCorrectedOnlyAfterAveragingAndWithinTenPercent) {
    TAudioDrift drift(44100);
    for (int i = 0; i < AudioDiffAvgCount; ++i)
        EXPECT_EQ(drift.WantedSamples(1024, 0.2), 1024) << i;
    EXPECT_EQ(drift.WantedSamples(1024, 0.2), 1024 * 110 / 100); // ahead: stretched, limited
    EXPECT_EQ(drift.WantedSamples(1024, -0.2), 1024 * 90 / 100); // the average still says ahead
    EXPECT_EQ(drift.WantedSamples(1024, 0.001), 1024 + 44);      // small: exact correction
    EXPECT_EQ(drift.WantedSamples(1024, 20.0), 1024);            // no sync: average restarts
    EXPECT_EQ(drift.WantedSamples(1024, 0.2), 1024);

    TAudioDrift small(44100);
    for (int i = 0; i <= AudioDiffAvgCount + 5; ++i)
        EXPECT_EQ(small.WantedSamples(1024, 0.001), 1024); // average under 2048 / rate
}

TEST(SyncRules, ClockRunsWithTheWallTimeUnlessPaused) {
    TClock c;
    EXPECT_FALSE(c.Valid());
    EXPECT_EQ(c.Get(5), 0);
    c.Set(10, 100);
    EXPECT_DOUBLE_EQ(c.Get(101.5), 11.5);
    c.SetPaused(true, 102);
    EXPECT_DOUBLE_EQ(c.Get(150), 12);
    c.SetPaused(false, 150);
    EXPECT_DOUBLE_EQ(c.Get(151), 13);
    // Set before the last seek: stale until set under the new serial.
    EXPECT_TRUE(c.ValidFor(0));
    EXPECT_FALSE(c.ValidFor(1));
    c.Set(2, 200, 1);
    EXPECT_TRUE(c.ValidFor(1));
}

TEST(SyncRules, MasterClockChoice) {
    EXPECT_EQ(EffectiveSyncType(AV_SYNC_AUDIO_MASTER, true, true), AV_SYNC_AUDIO_MASTER);
    EXPECT_EQ(EffectiveSyncType(AV_SYNC_AUDIO_MASTER, false, true), AV_SYNC_EXTERNAL_CLOCK);
    EXPECT_EQ(EffectiveSyncType(AV_SYNC_VIDEO_MASTER, true, true), AV_SYNC_VIDEO_MASTER);
    EXPECT_EQ(EffectiveSyncType(AV_SYNC_VIDEO_MASTER, true, false), AV_SYNC_AUDIO_MASTER);
    EXPECT_EQ(EffectiveSyncType(AV_SYNC_EXTERNAL_CLOCK, true, true), AV_SYNC_EXTERNAL_CLOCK);
}

TEST(SyncRules, ReaderPausesWhenEveryOpenQueueHasEnough) {
    TQueueLevels q;
    q.HasAudio = q.HasVideo = true;
    q.AudioBytes = EnoughAudioBytes + 1;
    q.VideoPackets = EnoughPackets;
    EXPECT_FALSE(ReaderHasEnough(q));
    q.VideoPackets = EnoughPackets + 1;
    EXPECT_TRUE(ReaderHasEnough(q));
    q.HasSubtitles = true; // a subtitle stream with nothing queued keeps the reader going
    EXPECT_FALSE(ReaderHasEnough(q));
    q.VideoBytes = MaxQueuedBytes; // unless the total is past the limit
    EXPECT_TRUE(ReaderHasEnough(q));
    TQueueLevels audioOnly;
    audioOnly.HasAudio = true;
    audioOnly.AudioBytes = EnoughAudioBytes;
    EXPECT_FALSE(ReaderHasEnough(audioOnly));
}

TEST(SyncRules, DisplayRectangleKeepsTheAspect) {
    // A 4:3 picture in a 16:9 area: full height, centred, even width.
    EXPECT_EQ(FitDisplayRect(4.0 / 3, 640, 360), (TDisplayRect{80, 0, 480, 360}));
    // 16:9 forced into a 4:3 area: letterboxed.
    EXPECT_EQ(FitDisplayRect(PictureAspect(16.0 / 9, 1, 1, 320, 240, 400, 300), 400, 300),
              (TDisplayRect{0, 38, 400, 224}));
    // Negative aspect fills the display.
    EXPECT_EQ(FitDisplayRect(PictureAspect(-1, 1, 1, 320, 240, 500, 200), 500, 200),
              (TDisplayRect{0, 0, 500, 200}));
    // The sample aspect counts: 720x576 with 16:15 pixels is 4:3.
    EXPECT_DOUBLE_EQ(PictureAspect(0, 16, 15, 720, 576, 0, 0), 4.0 / 3);
    EXPECT_DOUBLE_EQ(PictureAspect(0, 0, 1, 320, 240, 0, 0), 4.0 / 3);
    EXPECT_EQ(FitDisplayRect(1.5, 0, 100), TDisplayRect{});
}

TEST(NotificationRing, SameKindReplacesTheNewestAndAFullRingDropsTheOldest) {
    using N = TPlayerNotification;
    TNotificationRing ring;
    EXPECT_TRUE(ring.Push({N::nkPosition, 1}));
    EXPECT_FALSE(ring.Push({N::nkPosition, 2})); // replaces 1
    EXPECT_FALSE(ring.Push({N::nkState, psPause}));
    EXPECT_FALSE(ring.Push({N::nkPosition, 3})); // kept after the state change
    N n;
    ASSERT_TRUE(ring.Take(n));
    EXPECT_EQ(n.Value, 2);
    ASSERT_TRUE(ring.Take(n));
    EXPECT_EQ(n.Kind, N::nkState);
    ASSERT_TRUE(ring.Take(n));
    EXPECT_EQ(n.Value, 3);
    EXPECT_FALSE(ring.Take(n));

    for (int i = 0; i < 12; ++i)
        ring.Push({i % 2 ? N::nkState : N::nkPosition, i});
    int count = 0;
    ASSERT_TRUE(ring.Take(n));
    EXPECT_EQ(n.Value, 2);
    for (++count; ring.Take(n);)
        ++count;
    EXPECT_EQ(count, int(TNotificationRing::Slots));
}

} // namespace
} // namespace lumavid

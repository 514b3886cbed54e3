// The edit dialog's preview stepping: slider arithmetic, and moves through generated clips.

#include "core/edit/FrameStepper.h"

#include "engine/probe/AVProbe.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

TEST(FrameStepperMath, SliderStepsAndPageSteps) {
    // No video: ten steps a second of the file.
    EXPECT_EQ(SliderSteps(false, 25, 1, -1, 12'340'000), 123);
    EXPECT_EQ(SliderSteps(true, 25, 0, 10'000'000, 12'340'000), 123); // no usable rate
    // Video: pictures of the stream's duration, else of the file's.
    EXPECT_EQ(SliderSteps(true, 25, 1, 10'000'000, 99'000'000), 250);
    EXPECT_EQ(SliderSteps(true, 25, 1, -1, 300'000), 8);
    EXPECT_EQ(SliderSteps(true, 30000, 1001, -1, 10'010'000), 300);
    EXPECT_EQ(SliderSteps(true, 25, 1, -1, -1), 0);
    EXPECT_EQ(SliderSteps(false, 0, 0, -1, -1), 0);

    EXPECT_EQ(SliderPageStep(250), 12);
    EXPECT_EQ(SliderPageStep(8), 2);
    EXPECT_EQ(SliderPageStep(9), 2);
    EXPECT_EQ(SliderPageStep(10), 5);
    EXPECT_EQ(SliderPageStep(99), 5);
    EXPECT_EQ(SliderPageStep(100), 5);
    EXPECT_EQ(SliderPageStep(0), 2);
}

TEST(FrameStepperMath, PositionsAndTimes) {
    EXPECT_EQ(TimeOfPosition(50, 250, 10'000'000), 2'000'000);
    EXPECT_EQ(TimeOfPosition(1, 3, 1'000'000), 333'333);
    EXPECT_EQ(TimeOfPosition(5, 0, 10'000'000), 0);
    EXPECT_EQ(PositionOfTime(2'000'000, 250, 10'000'000), 50);
    EXPECT_EQ(PositionOfTime(20'000'000, 250, 10'000'000), 250); // limited to the maximum
    EXPECT_EQ(PositionOfTime(-5, 250, 10'000'000), 0);
    EXPECT_EQ(PositionOfTime(5, 250, 0), 0);
    // A second away: 25 steps of a 10 s clip at 25 pictures a second; at least a step when a
    // step is longer than a second; never past either end.
    EXPECT_EQ(PositionASecondAway(50, 1, 250, 10'000'000), 75);
    EXPECT_EQ(PositionASecondAway(50, -1, 250, 10'000'000), 25);
    EXPECT_EQ(PositionASecondAway(240, 1, 250, 10'000'000), 250);
    EXPECT_EQ(PositionASecondAway(10, -1, 250, 10'000'000), 0);
    EXPECT_EQ(PositionASecondAway(2, 1, 4, 20'000'000), 3);
    EXPECT_EQ(PositionASecondAway(0, -1, 4, 20'000'000), 0);
    EXPECT_TRUE(ClipRangeValid(0, 1));
    EXPECT_FALSE(ClipRangeValid(5'000'000, 2'000'000));
    EXPECT_FALSE(ClipRangeValid(-10, 0));
}

constexpr std::int64_t Frame = 40'000; // µs at 25 fps

class FrameStepperClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Folder = new test::TTempFolder;
        test::TMediaSpec clip;
        clip.Duration = 2;
        test::MakeMediaFile(Folder->File("clip.mp4"), clip); // key frames every 12 pictures
        test::TMediaSpec tone;
        tone.Video = false;
        tone.Duration = 1.5;
        test::MakeMediaFile(Folder->File("tone.wav"), tone);
        test::MakeStillImage(Folder->File("still.png"), 64, 48);
    }
    static void TearDownTestSuite() { delete Folder; }
    void Open(const std::string& name) {
        ASSERT_TRUE(Probe.LoadAVLib("")) << Probe.LastErrMsg();
        ASSERT_TRUE(Probe.LoadFile(Folder->File(name))) << Probe.LastErrMsg();
    }

    static inline test::TTempFolder* Folder = nullptr;
    TAVProbe Probe;
};

TEST_F(FrameStepperClips, StepsOneFrameEitherWayAndSeeksForLongerMoves) {
    Open("clip.mp4");
    TFrameStepper stepper(Probe);
    const TPreviewFacts& facts = stepper.Facts();
    EXPECT_TRUE(facts.HasVideo);
    EXPECT_TRUE(facts.Seekable);
    EXPECT_EQ(facts.Width, 160);
    ASSERT_GE(facts.Steps, 48);
    const int max = int(facts.Steps);
    ASSERT_TRUE(stepper.First());
    EXPECT_EQ(stepper.CurrentPTS(), 0);
    ASSERT_TRUE(stepper.MoveTo(1, max));
    EXPECT_EQ(stepper.CurrentPTS(), Frame);
    ASSERT_TRUE(stepper.MoveTo(2, max));
    EXPECT_EQ(stepper.CurrentPTS(), 2 * Frame);
    ASSERT_TRUE(stepper.MoveTo(1, max));
    EXPECT_EQ(stepper.CurrentPTS(), Frame);
    EXPECT_FALSE(stepper.MoveTo(1, max)); // no move, no decode
    // A longer move shows the picture at the position's time, decoded on from the key frame
    // before it (not the key frame after it).
    const int position = max / 3;
    ASSERT_TRUE(stepper.MoveTo(position, max));
    EXPECT_NEAR(stepper.CurrentPTS(), TimeOfPosition(position, max, facts.Duration), Frame / 2);
    EXPECT_EQ(stepper.LastPosition(), position);
    // Back to the start.
    ASSERT_TRUE(stepper.MoveTo(0, max));
    EXPECT_EQ(stepper.CurrentPTS(), 0);
    TBitmap picture;
    ASSERT_TRUE(stepper.CopyPicture(picture));
    EXPECT_EQ(picture.Width(), 160);
    EXPECT_EQ(picture.Height(), 120);
}

TEST_F(FrameStepperClips, KeyFrameButtonsJumpBetweenKeyFrames) {
    Open("clip.mp4");
    TFrameStepper stepper(Probe);
    ASSERT_TRUE(stepper.First());
    ASSERT_TRUE(stepper.Step(TFrameStep::NextKey));
    EXPECT_EQ(stepper.CurrentPTS(), 12 * Frame);
    ASSERT_TRUE(stepper.Step(TFrameStep::Next));
    EXPECT_EQ(stepper.CurrentPTS(), 13 * Frame);
    ASSERT_TRUE(stepper.Step(TFrameStep::PreviousKey));
    EXPECT_EQ(stepper.CurrentPTS(), 12 * Frame);
    ASSERT_TRUE(stepper.Step(TFrameStep::Previous));
    EXPECT_EQ(stepper.CurrentPTS(), 11 * Frame);
}

TEST_F(FrameStepperClips, AudioOnlyFollowsTheSliderWithoutPictures) {
    Open("tone.wav");
    TFrameStepper stepper(Probe);
    EXPECT_FALSE(stepper.Facts().HasVideo);
    EXPECT_TRUE(stepper.Facts().Seekable);
    EXPECT_EQ(stepper.Facts().Steps, 15);
    EXPECT_FALSE(stepper.First());
    EXPECT_FALSE(stepper.MoveTo(5, 15));
    EXPECT_EQ(stepper.CurrentPTS(), 500'000);
    EXPECT_FALSE(stepper.Step(TFrameStep::Next));
}

TEST_F(FrameStepperClips, StillImageShowsItsPictureAndCannotMove) {
    Open("still.png");
    TFrameStepper stepper(Probe);
    EXPECT_TRUE(stepper.Facts().StillImage);
    EXPECT_FALSE(stepper.Facts().Seekable);
    ASSERT_TRUE(stepper.First());
    EXPECT_FALSE(stepper.Step(TFrameStep::NextKey));
    EXPECT_FALSE(stepper.Step(TFrameStep::Previous));
    TBitmap picture;
    ASSERT_TRUE(stepper.CopyPicture(picture));
    EXPECT_EQ(picture.Width(), 64);
}

} // namespace
} // namespace lumavid

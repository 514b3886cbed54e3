// The arithmetic of an output made to fit a size.

#include "engine/options/SizeTarget.h"

#include <gmock/gmock.h>

namespace lumavid {
namespace {

using ::testing::HasSubstr;

TSizeBudget Budget(std::int64_t target, double seconds, std::int64_t audio) {
    TSizeBudget budget;
    budget.TargetBytes = target;
    budget.Seconds = seconds;
    budget.AudioBitRate = audio;
    return budget;
}

// What the streams take at the rates worked out: the audio at its rate, the video at the one found.
double StreamBytes(const TSizeBudget& budget, std::int64_t videoRate) {
    return double(videoRate + budget.AudioBitRate) * budget.Seconds / 8;
}

TEST(SizeTargetTest, TheVideoFillsWhatTheAudioAndTheContainerLeaveOfTheAimedShare) {
    struct TCase {
        std::int64_t Target;
        double Seconds;
        std::int64_t Audio;
    };
    for (const TCase& c : {TCase{25000000, 300, 128000}, TCase{8000000, 60.5, 96000},
                           TCase{400000, 3.3, 128000}, TCase{200000, 4, 0}}) {
        SCOPED_TRACE(c.Target);
        const TSizeBudget budget = Budget(c.Target, c.Seconds, c.Audio);
        const std::optional<std::int64_t> rate = VideoBitRateFor(budget);
        ASSERT_TRUE(rate);
        const double whole = StreamBytes(budget, *rate) + double(ContainerAllowance(c.Target));
        EXPECT_NEAR(whole / double(c.Target), kSizeTargetAim, 0.001);
        EXPECT_GT(ContainerAllowance(c.Target), c.Target / 200); // room for the indexes
    }
}

TEST(SizeTargetTest, TheAudioAloneNotFittingLeavesNoRateAndSaysWhy) {
    // 128 kbit/s for 60 s is 960 kB: a 900 kB target cannot hold it, nor one it would just fill.
    for (const std::int64_t target : {900000, 960000, 1000000}) {
        SCOPED_TRACE(target);
        const TSizeBudget budget = Budget(target, 60, 128000);
        EXPECT_FALSE(VideoBitRateFor(budget));
        EXPECT_THAT(SizeTargetProblem(budget), HasSubstr("the audio alone (128 kbit/s for 60.0 s"));
    }
    EXPECT_EQ(SizeTargetProblem(Budget(2000000, 60, 128000)), "");
    EXPECT_THAT(SizeTargetProblem(Budget(2000000, 0, 128000)), HasSubstr("duration is unknown"));
    EXPECT_FALSE(VideoBitRateFor(Budget(0, 60, 0)));
}

TEST(SizeTargetTest, AnEncodeAgainScalesTheVideoSoThatTheFileLandsOnTheAimedShare) {
    const TSizeBudget budget = Budget(1000000, 10, 128000);
    const std::int64_t rate = *VideoBitRateFor(budget);
    // What the file held beside the video (audio, container) stays; an encoder that misses its
    // rate by the same factor again lands on the aimed share.
    struct TCase {
        std::int64_t File, Video;
    };
    for (const TCase& c : {TCase{1100000, 900000}, TCase{1500000, 1400000}, TCase{800000, 700000},
                           TCase{1000001, 820000}}) {
        SCOPED_TRACE(c.File);
        const std::int64_t adjusted = AdjustedVideoBitRate(budget, rate, c.File, c.Video);
        const double again =
            double(c.File - c.Video) + double(c.Video) * double(adjusted) / double(rate);
        EXPECT_NEAR(again / double(budget.TargetBytes), kSizeTargetAim, 0.001);
    }
    // Over with no video counted: still lowered, so that the next encode gets smaller.
    EXPECT_EQ(AdjustedVideoBitRate(budget, rate, 1000001, 0), std::llround(double(rate) * 0.97));
    // An encoder that ignored its rate: the change stays within bounds.
    EXPECT_EQ(AdjustedVideoBitRate(budget, 100000, 900000, 10), 300000);
    EXPECT_EQ(AdjustedVideoBitRate(budget, 100000, 20000000, 19990000), 10000);
    // The rest of the file alone is over: the video goes as low as it may.
    EXPECT_EQ(AdjustedVideoBitRate(budget, 100000, 1100000, 50000), 10000);
}

TEST(SizeTargetTest, SizesReadInDecimalUnitsAndTheTwoPassEncodersAreKnown) {
    EXPECT_EQ(SizeText(25000000), "25.00 MB");
    EXPECT_EQ(SizeText(740500), "740.5 kB");
    EXPECT_EQ(SizeText(812), "812 bytes");
    for (const char* name : {"libx264", "libx265", "libvpx", "libvpx-vp9"})
        EXPECT_TRUE(RunsTwoPasses(name)) << name;
    for (const char* name : {"", "mpeg4", "flv", "mpeg2video", "h264_vaapi"})
        EXPECT_FALSE(RunsTwoPasses(name)) << name;
}

} // namespace
} // namespace lumavid

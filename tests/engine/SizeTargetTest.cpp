// The arithmetic of an output made to fit a size.

#include "engine/options/SizeTarget.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <vector>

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

// Encodes a 10 s output of 1 MB with 128 kbit/s of audio, the video as much as the encoder makes
// of each rate asked, until the rule settles: what it settles on.
struct TSettled {
    TSizeAction Action = TSizeAction::Fail; // Keep or Restore: the output is the fullest fitting
    int Encodes = 0;
    double Share = 0; // of the output
    bool Saturated = false;
};

TSettled Settle(const std::function<std::int64_t(std::int64_t rate)>& videoBytesAt) {
    const TSizeBudget budget = Budget(1000000, 10, 128000);
    const std::int64_t others = AudioBytes(budget) + 6000; // the audio and the container
    std::vector<TSizedEncode> encodes;
    std::int64_t rate = *VideoBitRateFor(budget);
    for (;;) {
        const std::int64_t video = videoBytesAt(rate);
        encodes.push_back({rate, video + others, video});
        const TSizeStep step = NextSizeStep(budget, encodes);
        if (step.Action != TSizeAction::EncodeAgain) {
            TSettled settled{step.Action, int(encodes.size()), 0, step.Saturated};
            if (const int output = FullestFitting(budget, encodes); output >= 0)
                settled.Share = double(encodes[size_t(output)].FileBytes) / 1e6;
            return settled;
        }
        EXPECT_NE(step.Rate, rate) << "the same rate again";
        rate = step.Rate;
    }
}

TEST(SizeTargetTest, EncodersThatMissTheirRateLandBetween92And100PercentOrSayWhyNot) {
    // Bytes of video an encoder that hit its rate exactly would write; the rate asked first.
    const auto exact = [](std::int64_t rate) { return double(rate) * 10 / 8; };
    const std::int64_t first = *VideoBitRateFor(Budget(1000000, 10, 128000));
    struct TCase {
        const char* Encoder;
        std::function<std::int64_t(std::int64_t)> VideoBytesAt;
        TSizeAction Action;
        int Encodes;
        double LeastShare, GreatestShare;
        bool Saturated;
    };
    const TCase cases[] = {
        {"hits its rate", [&](auto r) { return std::llround(exact(r)); }, TSizeAction::Keep, 1,
         0.95, 0.965, false},
        // Writes 84 % of its rate, less the more it is asked (a picture near the quantiser's
        // floor): raised twice, along the measured answer the second time.
        {"undershoots more as it is raised",
         [&](auto r) {
             return std::llround(exact(r) * 0.84 * std::pow(double(r) / double(first), -0.6));
         },
         TSizeAction::Keep, 3, 0.92, 1.0, false},
        {"overshoots by 9 %", [&](auto r) { return std::llround(exact(r) * 1.09); },
         TSizeAction::Keep, 2, 0.92, 1.0, false},
        // A still scene: the quantiser at its floor with 384 kB of video (the file at 55 %),
        // whatever the rate.
        {"cannot spend more than 384 kB",
         [&](auto r) { return std::min<std::int64_t>(std::llround(exact(r)), 384000); },
         TSizeAction::Keep, 2, 0.549, 0.551, true},
        // Under at the first rate, over at every higher one: the encode that fitted is kept
        // while the fuller ones overshoot, and becomes the output.
        {"jumps over the target when raised",
         [&](auto r) { return r <= first ? std::llround(exact(r) * 0.85) : 900000; },
         TSizeAction::Restore, 3, 0.80, 0.85, false},
        // The first encode fits well (93 %); the raise overshoots: that first one is the output.
        {"fits at 93 %, then overshoots",
         [&](auto r) { return r <= first ? std::llround(exact(r) * 0.966) : 900000; },
         TSizeAction::Restore, 2, 0.92, 0.94, false},
        // Never under 850 kB of video, however low the rate.
        {"always over",
         [&](auto r) { return std::max<std::int64_t>(std::llround(exact(r)), 850000); },
         TSizeAction::Fail, 1 + kSizeTargetRetries, 0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Encoder);
        const TSettled settled = Settle(c.VideoBytesAt);
        EXPECT_EQ(settled.Action, c.Action);
        EXPECT_EQ(settled.Encodes, c.Encodes);
        EXPECT_GE(settled.Share, c.LeastShare);
        EXPECT_LE(settled.Share, c.GreatestShare);
        EXPECT_EQ(settled.Saturated, c.Saturated);
    }
}

TEST(SizeTargetTest, TheRuleOfEncodingAgainLowersRaisesOrSettles) {
    const TSizeBudget budget = Budget(1000000, 10, 128000);
    using A = TSizeAction;
    using E = TSizedEncode; // rate asked, bytes of the file, bytes of its video
    struct TCase {
        const char* What;
        A Action;
        std::int64_t LeastRate, GreatestRate; // of EncodeAgain
        bool Saturated;
        std::vector<TSizedEncode> Encodes;
    };
    const TCase cases[] = {
        {"over: lower", A::EncodeAgain, 1, 679000, false, {E{700000, 1050000, 880000}}},
        {"a first one at 93 %: higher", A::EncodeAgain, 700001, 2100000, false,
         {E{700000, 930000, 760000}}},
        {"a later one at 93 %: kept", A::Keep, 0, 0, false,
         {E{700000, 1050000, 880000}, E{600000, 930000, 760000}}},
        {"over after 85 %: between the two", A::EncodeAgain, 755000, 775000, false,
         {E{700000, 850000, 680000}, E{800000, 1020000, 850000}}},
        // A raise that wrote less: the encoder is taken as spent.
        {"a raise smaller than the one before: that one", A::Restore, 0, 0, true,
         {E{700000, 1050000, 880000}, E{600000, 900000, 730000}, E{640000, 890000, 720000}}},
        {"no encodes left, over: the one that fitted", A::Restore, 0, 0, false,
         {E{700000, 850000, 680000}, E{800000, 1020000, 850000}, E{760000, 1001000, 830000}}},
        {"no encodes left, under 92 %: kept", A::Keep, 0, 0, false,
         {E{700000, 1050000, 880000}, E{600000, 700000, 530000}, E{650000, 800000, 630000}}},
        {"no video to change, over", A::Fail, 0, 0, false, {E{0, 1000001, 0}}},
        {"no video to change, at half", A::Keep, 0, 0, false, {E{0, 500000, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TSizeStep step = NextSizeStep(budget, c.Encodes);
        EXPECT_EQ(step.Action, c.Action);
        EXPECT_EQ(step.Saturated, c.Saturated);
        if (c.Action == A::EncodeAgain) {
            EXPECT_GE(step.Rate, c.LeastRate);
            EXPECT_LE(step.Rate, c.GreatestRate);
        }
    }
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

// The stretch "Compare" encodes around the shown picture and the figures it foresees from it.

#include "core/edit/CompareWindow.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

constexpr std::int64_t kSecond = 1000000;

TEST(CompareWindowTest, TheStretchStaysInsideTheInputAndKeepsItsLength) {
    struct TCase {
        std::int64_t At, Duration;
        TCompareWindow Expected;
    };
    const TCase cases[] = {
        {5 * kSecond, 10 * kSecond, {4 * kSecond, 2 * kSecond}},  // inside
        {300000, 10 * kSecond, {0, 2 * kSecond}},                 // near the start
        {0, 10 * kSecond, {0, 2 * kSecond}},                      // at the start
        {9900000, 10 * kSecond, {8 * kSecond, 2 * kSecond}},      // near the end
        {12 * kSecond, 10 * kSecond, {8 * kSecond, 2 * kSecond}}, // past the end
        {1500000, 1800000, {0, 1800000}},                         // shorter than the stretch
        {2 * kSecond, 2 * kSecond, {0, 2 * kSecond}},             // exactly as long
        {3 * kSecond, 0, {3 * kSecond, 2 * kSecond}},             // duration unknown
        {-kSecond, 0, {0, 2 * kSecond}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CompareWindowAround(c.At, c.Duration), c.Expected)
            << "at " << c.At << " of " << c.Duration;
}

TEST(CompareWindowTest, TheOutputRunsForItsClipWhenOneIsSet) {
    EXPECT_EQ(OutputDurationOf(60 * kSecond, false, 0, 0), 60 * kSecond);
    EXPECT_EQ(OutputDurationOf(60 * kSecond, true, 10 * kSecond, 25 * kSecond), 15 * kSecond);
    // A clip the converter cannot use counts for nothing: the whole input is converted.
    EXPECT_EQ(OutputDurationOf(60 * kSecond, true, 25 * kSecond, 10 * kSecond), 60 * kSecond);
    EXPECT_EQ(OutputDurationOf(60 * kSecond, true, 0, 0), 60 * kSecond);
    EXPECT_EQ(OutputDurationOf(-1, false, 0, 0), 0);
}

TEST(CompareWindowTest, TheSizeIsForeseenInProportionToTheDuration) {
    // 250 kB for 2 s of a 90 s output.
    EXPECT_EQ(EstimatedOutputBytes(250000, 2 * kSecond, 90 * kSecond), 11250000);
    // A stretch that is the whole output foresees its own size.
    EXPECT_EQ(EstimatedOutputBytes(123456, 1800000, 1800000), 123456);
    EXPECT_EQ(EstimatedOutputBytes(250000, 2 * kSecond, 0), -1);
    EXPECT_EQ(EstimatedOutputBytes(250000, 0, 90 * kSecond), -1);
}

TEST(CompareWindowTest, ATargetSizeIsSharedOutToTheStretch) {
    EXPECT_EQ(WindowShareOfTarget(9000000, 2 * kSecond, 90 * kSecond), 200000);
    EXPECT_EQ(WindowShareOfTarget(0, 2 * kSecond, 90 * kSecond), 0); // no target
    // An output no longer than the stretch keeps the whole target.
    EXPECT_EQ(WindowShareOfTarget(500000, 2 * kSecond, 1500000), 500000);
    EXPECT_EQ(WindowShareOfTarget(500000, 2 * kSecond, 0), 500000);
}

} // namespace
} // namespace lumavid

/*
 * Checks the progress texts: the percentage done, and the elapsed and remaining time.
 */
#include "core/list/ProgressText.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

TEST(ProgressText, PercentIsWholeAndNeverBeyondDone) {
    struct Case {
        std::int64_t current, total;
        // 999 of 1000 gives 99, as fractions are cut off; a total of 0 gives dashes.
        const char* text;
    } cases[] = {{0, 1000, "0"},      {999, 1000, "99"}, {1000, 1000, "100"},
                 {1040, 1000, "100"}, {500, 0, "---"},   {-5, 1000, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercentText(c.current, c.total), c.text) << c.current << "/" << c.total;
}

TEST(ProgressText, ElapsedCountsEventsAndRemainingRoundsToEven) {
    EXPECT_EQ(ElapsedRemainingStr(100, 0, 3), "00:00/00:00");
    // 25 of 100 took 5, so the other 75 need 5 * 75 / 25 = 15.
    EXPECT_EQ(ElapsedRemainingStr(100, 25, 5), "00:05/00:15");
    EXPECT_EQ(ElapsedRemainingStr(100, 40, 1), "00:01/00:02"); // 1.5 rounds to 2
    EXPECT_EQ(ElapsedRemainingStr(100, 80, 2), "00:02/00:00"); // 0.5 rounds to 0
}

} // namespace
} // namespace lumavid

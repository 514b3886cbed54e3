/*
 * Checks the conversion of times to text and back, and the reading of a size in megabytes. Whole
 * seconds have a short form and can be read back, while microseconds are shown with milliseconds
 * or tenths. Negative times are shown as zero, and unreadable text gives zero instead of an error.
 */
#include "core/list/TimeText.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

TEST(TimeText, SecondsToTimeStrSwitchesToHoursAtOneHour) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00"},        {9, "00:09"},          {3599, "59:59"}, {3600, "1:00:00"},
        {36061, "10:01:01"}, {400000, "111:06:40"}, {-5, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SecondsToTimeStr(seconds), text) << seconds;
}

TEST(TimeText, PTSTimeTextShowsMillisecondsAndUnlimitedHours) {
    // Digits below a millisecond are cut, so 999 gives .000. INT64_MIN has no positive
    // counterpart, so negating it before the sign check would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00:00.000"},
        {999, "00:00:00.000"},
        {1'234'567, "00:00:01.234"},
        {3'599'999'999, "00:59:59.999"},
        {90'000'000'000, "25:00:00.000"},
        {360'000'000'000 + 61'001'000, "100:01:01.001"},
        {-40'000, "00:00:00.000"},
        {INT64_MIN, "00:00:00.000"},
    };
    for (const auto& [microseconds, text] : cases)
        EXPECT_EQ(PTSTimeText(microseconds), text) << microseconds;
}

TEST(TimeText, PlayerTimeTextShowsTenthsCutNotRounded) {
    // Rounding would show 299'999'999 as five minutes before that time is reached.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00:00.0"},
        {99'999, "00:00:00.0"},
        {83'450'000, "00:01:23.4"},
        {299'999'999, "00:04:59.9"},
        {300'000'000, "00:05:00.0"},
        {3'600'000'000, "01:00:00.0"},
        {360'000'000'000 + 61'100'000, "100:01:01.1"},
        {-40'000, "00:00:00.0"},
        {INT64_MIN, "00:00:00.0"},
    };
    for (const auto& [microseconds, text] : cases)
        EXPECT_EQ(PlayerTimeText(microseconds), text) << microseconds;
}

TEST(TimeText, TimeStrToSecondsReadsBothFormsBack) {
    for (std::int64_t seconds : {0, 9, 3599, 3600, 36061, 400000})
        EXPECT_EQ(TimeStrToSeconds(SecondsToTimeStr(seconds)), seconds);
    EXPECT_EQ(TimeStrToSeconds("0001:00:01"), 3601);
    // Only two or three numeric parts are read; otherwise the whole text counts as 0, even where
    // some parts are valid.
    for (const char* bad : {"", "12", "1:2:3:4", "a:b", "1::2", "-1:00"})
        EXPECT_EQ(TimeStrToSeconds(bad), 0) << bad;
}

TEST(TimeText, SizeStrToMBDropsTheUnit) {
    EXPECT_DOUBLE_EQ(SizeStrToMB("12.34MB"), 12.34);
    // A comma is accepted as the decimal sign too.
    EXPECT_DOUBLE_EQ(SizeStrToMB("12,34MB"), 12.34);
    EXPECT_DOUBLE_EQ(SizeStrToMB("0.00MB"), 0.0);
    for (const char* bad : {"", "M", "MB", "xMB", "1.2.3MB"})
        EXPECT_DOUBLE_EQ(SizeStrToMB(bad), 0.0) << bad;
}

} // namespace
} // namespace lumavid

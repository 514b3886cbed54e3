/*
 * Checks the text helpers for sizes, times and printf-style formatting at their limits.
 */
#include "engine/runtime/FFUtils.h"

#include "engine/runtime/EntryPoints.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

TEST(FFUtils, FileSizeTextPicksTheUnitAtEachLimit) {
    // A unit is left only above 1024 of it: 1024 stays in Byte, 1025 becomes 1.00 KB. GB has no
    // successor, so 5 * 1024 GB prints as 5120.00 GB.
    const std::pair<std::int64_t, const char*> cases[] = {
        {-5, "-5 Byte"},         {0, "0 Byte"},
        {1024, "1024 Byte"},     {1025, "1.00 KB"},
        {1536, "1.50 KB"},       {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},    {1073741824, "1024.00 MB"},
        {1610612736, "1.50 GB"}, {5LL * 1073741824 * 1024, "5120.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatFileSize(bytes), text) << bytes;
}

TEST(FFUtils, TimeTextTruncatesToMilliseconds) {
    // 1999999 us gives 1.999, not 2.000; 3723500000 us is 1 h, 2 min and 3.5 s, and hours may
    // outgrow two digits.
    const std::pair<std::int64_t, const char*> cases[] = {
        {AV_NOPTS_VALUE, "N/A"},   {0, "00:00:00.000"},          {999, "00:00:00.000"},
        {1999999, "00:00:01.999"}, {3723500000, "01:02:03.500"}, {360000000000, "100:00:00.000"},
    };
    for (const auto& [us, text] : cases)
        EXPECT_EQ(FormatTimeUS(us), text) << us;
}

TEST(FFUtils, FormatStrHandlesLongText) {
    const std::string longText(5000, 'x');
    EXPECT_EQ(FormatStr("%s-%d", longText.c_str(), 7), longText + "-7");
    EXPECT_EQ(FormatStr("%s", ""), "");
}

} // namespace
} // namespace lumavid

#include "core/list/MergedRow.h"

#include "core/list/TimeText.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

// A job row of the given lengths (seconds) and sizes, its texts as the list shows them.
TJobRow JobRow(double seconds, const std::string& size, double fullSeconds,
               const std::string& fileSize) {
    TJobRow row;
    row.Duration = std::int64_t(seconds * 1e6);
    row.FullDuration = std::int64_t(fullSeconds * 1e6);
    row.SubItems[siDuration] = SecondsToTimeStr(std::int64_t(seconds));
    row.SubItems[siSize] = size;
    row.SubItems[siFullDuration] = SecondsToTimeStr(std::int64_t(fullSeconds));
    row.SubItems[siFileSize] = fileSize;
    return row;
}

TEST(MergedRowTest, TotalsComeFromTheColumnsOfTheJoinedFiles) {
    // Clipped jobs: the converted part differs from the whole input.
    const std::vector<TJobRow> rows = {JobRow(30, "1.00MB", 90, "3.50MB"),
                                       JobRow(60, "2.25MB", 120, "4.00MB")};
    const TMergeTotals inputs = MergeTotals(rows, TMergeSource::InputFiles);
    EXPECT_EQ(inputs.Seconds, 210);
    EXPECT_DOUBLE_EQ(inputs.Megabytes, 7.5);
    const TMergeTotals outputs = MergeTotals(rows, TMergeSource::OutputFiles);
    EXPECT_EQ(outputs.Seconds, 90);
    EXPECT_DOUBLE_EQ(outputs.Megabytes, 3.25);

    const TJobRow merged = MakeMergedRow("[Above All]", inputs, "All.mp4", 0);
    EXPECT_EQ(merged.Caption, "[Above All]");
    EXPECT_EQ(merged.SubItems[siDuration], "03:30");
    EXPECT_EQ(merged.SubItems[siSize], "7.50MB");
    EXPECT_EQ(merged.SubItems[siOutput], "All.mp4");
    EXPECT_EQ(merged.SubItems[siProgress], "");
    EXPECT_EQ(merged.SubItems[siTime], "00:00/00:00");
    EXPECT_EQ(merged.SubItems[siCounter], "0");
}

// Three parts of 5.6 s each show 00:05 apiece; together they are 16.8 s, not 15.
TEST(MergedRowTest, ThePartsOfSecondsOfEveryRowCount) {
    const std::vector<TJobRow> rows(3, JobRow(5.6, "1.00MB", 5.6, "1.00MB"));
    EXPECT_EQ(rows[0].SubItems[siDuration], "00:05");
    EXPECT_EQ(MergeTotals(rows, TMergeSource::OutputFiles).Seconds, 16);
    EXPECT_EQ(MergeTotals(rows, TMergeSource::InputFiles).Seconds, 16);
}

TEST(MergedRowTest, TenHoursReadBackAndTheEstimateFollowsTheProfileRates) {
    const TMergeTotals totals =
        MergeTotals({JobRow(0, "", 36000, "1.00MB")}, TMergeSource::InputFiles);
    EXPECT_EQ(totals.Seconds, 36000);

    TOutputProfileOptions profile;
    profile.V_BitRate = 1000;
    profile.A_BitRate = 127.6;
    EXPECT_EQ(GetBitRateMerge(profile), 1127600);
    profile.V_BitRate = 0;
    profile.A_BitRate = 0;
    EXPECT_EQ(GetBitRateMerge(profile), 0);

    // 819200 bit/s for 10 s: 1024000 bytes, 1000 x 1024 bytes to the megabyte of the estimate.
    const TJobRow row = MakeMergedRow("x", {10, 0}, "All.mp4", 819200);
    EXPECT_EQ(row.SubItems[siOutSize], "1.00MB(E)");
}

} // namespace
} // namespace lumavid

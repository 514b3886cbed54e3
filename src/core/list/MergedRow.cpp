/*
 * Builds the list row that stands for a merge's single output file. MergeTotals sums the job rows,
 * and MakeMergedRow turns those totals and a bit rate, such as the one from GetBitRateMerge, into
 * the same sub-item texts that job rows carry.
 */
#include "core/list/MergedRow.h"

#include "core/list/ProgressText.h"
#include "core/list/TimeText.h"

#include <cmath>

namespace lumavid {

std::int64_t GetBitRateMerge(const TOutputProfileOptions& profile) {
    std::int64_t rate = 0;
    // Widening before the multiplication keeps it in 64 bits, so a large rate does not overflow on
    // the way to bit/s.
    if (profile.V_BitRate > 0) rate += std::int64_t(profile.V_BitRate) * 1000;
    if (profile.A_BitRate > 0) rate += std::llround(profile.A_BitRate * 1000);
    return rate;
}

TMergeTotals MergeTotals(const std::vector<TJobRow>& jobRows, TMergeSource source) {
    const bool outputs = source == TMergeSource::OutputFiles;
    const std::size_t size = outputs ? siSize : siFileSize;
    // The durations are summed exactly: each row's text drops its part of a second.
    std::int64_t microseconds = 0;
    TMergeTotals totals;
    for (const TJobRow& row : jobRows) {
        microseconds += outputs ? row.Duration : row.FullDuration;
        totals.Megabytes += SizeStrToMB(row.SubItems[size]);
    }
    // The division comes after the sum: two rows of 1.6 seconds total 3 seconds, where adding
    // their whole seconds would give 2.
    totals.Seconds = microseconds / 1000000;
    return totals;
}

TJobRow MakeMergedRow(const std::string& caption, const TMergeTotals& totals,
                      const std::string& outputName, std::int64_t bitRate) {
    TJobRow row;
    row.Caption = caption;
    row.SubItems[siDuration] = SecondsToTimeStr(totals.Seconds);
    row.SubItems[siSize] = MegabytesText(totals.Megabytes * 1024 * 1024);
    row.SubItems[siOutput] = outputName;
    row.SubItems[siTime] = "00:00/00:00";
    // bit rate / 8 x seconds / 1000 / 1024 megabytes, as the job rows estimate theirs.
    const double estimate = double(bitRate) / 8 * double(totals.Seconds) / 1000 / 1024;
    row.SubItems[siOutSize] = MegabytesText(estimate * 1024 * 1024, "MB(E)");
    row.SubItems[siCounter] = "0";
    return row;
}

} // namespace lumavid

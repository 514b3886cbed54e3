/*
 * Turns a job into the texts and figures of its list row. MakeJobRow works out the seconds and bit
 * rates first, stores the numeric figures, then formats the sub-items, so EstimateText can build
 * the size text from the row alone. The functions after it put a state, an output kind or a
 * progress counter into the form their callers use.
 */
#include "core/list/JobRows.h"

#include "core/jobs/QualityRecord.h"
#include "core/list/ProgressText.h"
#include "core/list/TimeText.h"
#include "core/settings/Language.h"

#include <algorithm>
#include <cstdio>

namespace lumavid {

namespace {

constexpr double kBytesPerMB = 1024.0 * 1024.0;

std::int64_t WholeSeconds(std::int64_t microseconds) {
    // Parts of a second are dropped, so 1,999,999 microseconds give 1; zero and negative durations
    // give 0.
    return microseconds > 0 ? microseconds / 1000000 : 0;
}

// Bit rates are kilobits of 1000 bits and kilobytes of 1024 bytes, as the row always showed them.
double MegabytesAt(std::int64_t seconds, double bitsPerSecond) {
    // For example, 60 seconds at 1,000,000 bit/s give 7500 units of 1000 bytes, shown as about
    // 7.32 MB.
    return double(seconds) * bitsPerSecond / 8 / 1000 / 1024;
}

// "crf 23.5 · about 12 MB · about 01:20" of a job whose kept setting holds for its settings.
std::string QualityForecastText(const TJob& job, double estimatedBytes) {
    const TOutFileSet& record = job.Record;
    if (job.OutputOptions.QualitySetting < 0 || record.QualityPredictedBytes < 0) return {};
    std::string text = QualitySettingText(job.OutputOptions.QualitySetting);
    // The larger of the row's estimate and the search's prediction is shown, so the forecast never
    // falls below either.
    const double megabytes = std::max(estimatedBytes, double(record.QualityPredictedBytes)) /
                             kBytesPerMB;
    char size[32];
    // Sizes below 10 MB keep one decimal, as in "9.4"; larger ones are whole, so 12.3 shows as
    // "12".
    std::snprintf(size, sizeof size, megabytes < 10 ? "%.1f" : "%.0f", megabytes);
    text += " \u00b7 about " + std::string(size) + " MB";
    // Adding 0.5 before the cast rounds to the nearest second, and the lower bound of 1 keeps a
    // very short forecast from showing as no time at all.
    if (record.QualityPredictedSeconds >= 0)
        text += " \u00b7 about " +
                SecondsToTimeStr(std::max<std::int64_t>(
                    1, std::int64_t(record.QualityPredictedSeconds + 0.5)));
    return text;
}

} // namespace

TJobRow MakeJobRow(const TJob& job) {
    const bool clip = ClipActive(job.Record);
    const std::int64_t fullSeconds = WholeSeconds(job.Input.Duration);
    const std::int64_t seconds = clip ? WholeSeconds(job.OutputOptions.TimeLength) : fullSeconds;
    const double fileBytes = job.Input.FileSize > 0 ? double(job.Input.FileSize) : 0.0;
    // A clip has no file size of its own, so its size is worked out from its length and the
    // input's bit rate.
    const double sizeBytes =
        clip ? MegabytesAt(seconds, double(job.Input.BitRate)) * kBytesPerMB : fileBytes;
    // Each rate counts as stored, an unset rate as -1, as the estimate always did. Video coded to
    // a quality takes the rate its search forecast.
    const double videoRate = job.OutputOptions.QualitySetting >= 0 &&
                                     job.Record.QualityPredictedBytes >= 0 &&
                                     job.Record.QualityPredictedSeconds >= 0 && seconds > 0
                                 ? 8.0 * double(job.Record.QualityPredictedBytes) / double(seconds)
                                 : double(job.OutputOptions.VideoBitrate);
    // With 10,000,000 predicted bytes over 80 seconds, videoRate is 1,000,000 bit/s; the audio
    // rate is then added in the same unit.
    const double outRate = videoRate + job.OutputOptions.AudioBitrate;

    TJobRow row;
    row.Duration = clip ? std::max<std::int64_t>(job.OutputOptions.TimeLength, 0)
                        : std::max<std::int64_t>(job.Input.Duration, 0);
    row.FullDuration = std::max<std::int64_t>(job.Input.Duration, 0);
    row.EstimatedBytes = MegabytesAt(seconds, outRate) * kBytesPerMB;
    row.Caption = FileNameOf(job.Record.FileName);
    row.SubItems[siDuration] = SecondsToTimeStr(seconds);
    row.SubItems[siSize] = MegabytesText(sizeBytes);
    row.SubItems[siOutput] = job.Record.OutputFileName;
    row.SubItems[siTime] = "00:00/00:00";
    // EstimateText reads EstimatedBytes from the row, so that figure must be set before this call.
    row.SubItems[siOutSize] = EstimateText(row);
    row.SubItems[siWorking] = FileNameOf(job.OutputOptions.FileName);
    row.SubItems[siFullDuration] = SecondsToTimeStr(fullSeconds);
    row.SubItems[siFileSize] = MegabytesText(fileBytes);
    row.SubItems[siCounter] = "0";
    row.CopiedStreams = CopiedStreamsText(job.Copy);
    row.QualityForecast = QualityForecastText(job, row.EstimatedBytes);
    return row;
}

std::string EstimateText(const TJobRow& row) {
    return MegabytesText(row.EstimatedBytes, "MB(E)");
}

std::string StatusText(TJobState state, const std::string& note) {
    const auto text = [](std::string_view key) { return Lang("Main", key); };
    switch (state) {
    case TJobState::Waiting:
        return text("StateWaiting");
    case TJobState::Running:
        return text("StateConverting");
    case TJobState::Finished:
        return note.empty() ? text("StateDone") : text("StateDone") + ": " + note;
    case TJobState::Failed:
        return note.empty() ? text("StateFailed") : text("StateFailed") + ": " + note;
    case TJobState::Stopped:
        return text("StateStopped");
    }
    // Reached only if state holds a value outside the enumeration.
    return {};
}

std::string OutputKindOf(const TJob& job) {
    // This test comes first, so a picture sequence with video disabled gives "0" and not "2".
    if (job.OutputOptions.DisableVideo) return "0";
    return job.Input.FormatName == "image2" ? "2" : "1";
}

int CounterOf(const TJobRow& row) {
    try {
        // stoi throws on empty text, text without a leading number or a number too large for int;
        // each of these counts as 0.
        return std::stoi(row.SubItems[siCounter]);
    } catch (...) {
        return 0;
    }
}

} // namespace lumavid

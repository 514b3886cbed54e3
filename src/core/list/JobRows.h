#pragma once

// The texts of a job's row in the file list: a caption and ten sub-items, of which the list shows
// the caption and the first six.

#include "core/list/JobSource.h"
#include "core/list/JobState.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumavid {

enum TSubItem {
    siDuration = 0,     // duration to convert (the clip length when the clip is used)
    siSize = 1,         // size to convert, "%.2fMB"
    siOutput = 2,       // final output name without folder
    siProgress = 3,     // progress percent as text: empty, a number or "---"
    siTime = 4,         // "elapsed/remaining"
    siOutSize = 5,      // estimated output size "%.2fMB(E)", then the current size
    siWorking = 6,      // working file name without folder
    siFullDuration = 7, // the input's whole duration
    siFileSize = 8,     // the input's size "%.2fMB"
    siCounter = 9,      // progress events of the running job
    kSubItemCount = 10
};

struct TJobRow {
    std::string Caption; // input file name without folder
    std::array<std::string, kSubItemCount> SubItems;
    // What the last run made of the job beyond its state: the plain reason of a failure, or why
    // the output of a converted job may be damaged; empty otherwise.
    std::string Note;
    // The streams the job copies as they are ("video copied"); empty when it encodes them all.
    std::string CopiedStreams;
    // What the search for the job's quality target forecast, before a run: the setting, the
    // output's size and the time to encode it ("crf 23.5 · about 12 MB · about 01:20"); empty
    // without a quality target or before the search.
    std::string QualityForecast;
    // The figures behind the texts: microseconds to convert (siDuration) and of the whole input
    // (siFullDuration), and the estimated output size in bytes (siOutSize before a run; below 0
    // when the profile sets no rates, which count as -1).
    std::int64_t Duration = 0;
    std::int64_t FullDuration = 0;
    double EstimatedBytes = 0;

    bool operator==(const TJobRow&) const = default;
};

// The progress figures a conversion driver writes into a row.
struct TRowProgress {
    std::string Percent;          // siProgress
    std::string ElapsedRemaining; // siTime
    std::string Size;             // siOutSize
    std::string Counter;          // siCounter
};

// The number of progress events the row has counted (siCounter); 0 before the first.
int CounterOf(const TJobRow& row);

// The row of a job as it is first shown: no progress, "00:00/00:00" and the estimated output size.
TJobRow MakeJobRow(const TJob& job);

// The estimated output size the row shows before a run, "%.2fMB(E)".
std::string EstimateText(const TJobRow& row);

// The job's state as the row says it in words: "waiting", "converting", "done", "failed: reason",
// "stopped"; a note of a converted job follows "done: ". Language texts of section "Main".
std::string StatusText(TJobState state, const std::string& note);

// The FOutFileAorV entry: "0" without video output, "2" for video from a picture sequence
// ("image2"), else "1".
std::string OutputKindOf(const TJob& job);

} // namespace lumavid

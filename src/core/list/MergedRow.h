#pragma once

// The merged row: the list's last row while merge mode is on. It stands for the one file the
// merge writes and belongs to no job; its texts are the totals of the files it joins.

#include "core/list/JobRows.h"
#include "core/profiles/ProfileOptions.h"

#include <cstdint>
#include <vector>

namespace lumavid {

// What a merge joins: the jobs' converted working files (after a conversion run) or their inputs.
enum class TMergeSource { OutputFiles = 0, InputFiles = 1 };

// The merge's bit rate in bit/s: the profile's video rate x 1000 when above 0 plus its audio rate
// x 1000, rounded, when above 0.
std::int64_t GetBitRateMerge(const TOutputProfileOptions& profile);

struct TMergeTotals {
    std::int64_t Seconds = 0;
    double Megabytes = 0;
};

// The sums over the job rows: duration and size to convert for the output files, the whole
// inputs' duration and size for the input files. Durations are the rows' exact figures summed
// before the whole seconds are taken; sizes are read back as the rows show them.
TMergeTotals MergeTotals(const std::vector<TJobRow>& jobRows, TMergeSource source);

// The merged row at rest: caption, total duration and size, outputName (no folder), no progress,
// "00:00/00:00", the estimated size at bitRate "%.2fMB(E)" and the counter "0".
TJobRow MakeMergedRow(const std::string& caption, const TMergeTotals& totals,
                      const std::string& outputName, std::int64_t bitRate);

} // namespace lumavid

#pragma once

#include "core/OutputNaming.h"
#include "core/ProfileOptions.h"
#include "engine/options/OptionRecords.h"

#include <string>

namespace lumavid {

// The output record of a merge, which joins every input of one engine task into one file: the
// option builder's profile rules (EncoderTables.h) with the merge variant of the per-ending rules,
// no per-file setting at all (no clip, crop, pad, filters, volume, aspect, overlay or time-stamp
// copy, no frame hook), and the disc targets with the automatic norm (endings "_vcd_auto.mpg",
// "_dvd_auto.mpg"). Join is set; FileExt holds the output ending. The caller sets FileName.
TOutputOptions GetMergeOutputOptions(const TOutputProfileOptions& profile);

// The merged output's path: folder/All + ending when no such file exists, otherwise
// folder/All<n> + ending for the smallest free n = 1, 2, ... An existing file is never replaced.
std::string MergeOutputFileName(const std::string& folder, const std::string& ending,
                                const TNamePredicate& fileExists);

} // namespace lumavid

#pragma once

#include "core/jobs/OutputNaming.h"
#include "core/profiles/ProfileOptions.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/options/OptionRecords.h"

#include <string>
#include <vector>

namespace lumavid {

// The output record of a merge, which joins every input of one engine task into one file: the
// option builder's profile rules (EncoderTables.h) with the merge variant of the per-ending rules,
// no per-file setting at all (no clip, crop, pad, filters, volume, aspect, overlay or time-stamp
// copy, no frame hook), and the disc targets with the automatic norm (endings "_vcd_auto.mpg",
// "_dvd_auto.mpg"). Join is set; FileExt holds the output ending. The caller sets FileName.
TOutputOptions GetMergeOutputOptions(const TOutputProfileOptions& profile);

// The merged output's path: folder/stem + ending when no such file exists, otherwise
// folder/stem<n> + ending for the smallest free n = 1, 2, ... An existing file is never replaced.
std::string MergeOutputFileName(const std::string& folder, const std::string& ending,
                                const TNamePredicate& fileExists, const std::string& stem = "All");

// An input the merge could not take, with the message to show.
struct TInputFailure {
    std::string FileName;
    std::string Message;
};

// Makes every file (full paths) that opens an input of the engine's one merge task, in order; the
// first that opens creates the task. Returns the files that could not be added ("File open
// error! ...").
std::vector<TInputFailure> AddMergeInputs(TFFmpegVCL& engine,
                                          const std::vector<std::string>& files);

// The files that lack a kind of stream (picture or sound) that another file has, each with
// "has no video" or "has no audio": the join needs every part to bring the same streams, so such a
// merge is refused instead of failing midway. Files the probe cannot read are left to
// AddMergeInputs. libraryFolder is where the probe's libraries are looked for first.
std::vector<TInputFailure> CheckMergeParts(const std::vector<std::string>& files,
                                           const std::string& libraryFolder);

// Sets the output of merge task 0: the merge record of the profile (the sgProfile cell), whose
// final name (FinalFileName) is "All" + n + ending in folder, or, when the user chose a name
// (without folder, "stem.ext"), that name, with a number after its stem when such a file exists
// (MergeOutputFileName against the files present). The task writes a working file of folder
// (FileName, WorkingFileName) that FinishJob names when the merge ends. output receives the
// record. False with "Cannot convert, error: ..." in error when the engine refuses it.
bool SetUpMergeOutput(TFFmpegVCL& engine, const std::string& profileCell, const std::string& folder,
                      const std::string& chosenName, TOutputOptions& output, std::string& error);

} // namespace lumavid

#pragma once

// The job list as it is kept on disk between sessions: a text of "key=value" lines, one block per
// job, that keeps every byte of the paths (names that are not valid text in the locale included).
//
//   LumavidJobList 2          the format version
//   Job                       a job; its fields follow
//   State=running             waiting, running, finished, failed or stopped
//   WorkingFile=/out/~temp.mp4
//   FileName=/in/movie.avi    and every other field of the job's record that is not at the start
//                             value of a new record (TEditSettings{}), which a reader assumes
//   End 1                     the number of jobs: a file cut short is recognised
//
// Version 1 named the fields of the record after the controls of the edit dialog
// (cbxProfile1ItemIndex for ProfileCategory, ...); it is still read.
//
// Bytes below 32, 127 and "%" are written as "%XX" (two hex digits).

#include "core/jobs/JobRecord.h"
#include "core/list/JobState.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumavid {

// The version this program writes. It reads the versions from kFirstJobListVersion to this one.
inline constexpr int kJobListVersion = 2;
inline constexpr int kFirstJobListVersion = 1;

struct TSavedJob {
    TOutFileSet Record; // OutputFileName is the job's final name
    TJobState State = TJobState::Waiting;
    std::string WorkingFile; // full path; its folder is the folder of the final name

    bool operator==(const TSavedJob&) const = default;
};

std::string SavedListText(const std::vector<TSavedJob>& jobs);

enum class TSavedListParse {
    Read,    // the jobs were read
    Damaged, // not a job list, or one cut short or changed
    Newer,   // written by a later version of the program
    Older    // written by an earlier version that this one cannot read
};

// Reads a text of SavedListText. jobs holds the jobs only when Read is returned. A final name
// that names a folder as well counts as damage.
TSavedListParse ParseSavedList(std::string_view text, std::vector<TSavedJob>& jobs);

} // namespace lumavid

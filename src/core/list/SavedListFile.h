#pragma once

// The file that keeps the job list between sessions, so that the jobs survive a crash or a power
// cut, and what the next start does with the files of a run that was cut off.

#include "core/list/SavedListFormat.h"

#include <string>
#include <vector>

namespace lumavid {

struct TSavedListLoad {
    enum class TKind {
        None,       // there is no saved list
        Read,       // Jobs holds the saved jobs
        Unreadable, // damaged, cut short or not readable by this user: set aside
        Newer,      // from a later version of the program: set aside
        Older       // from an earlier version this one cannot read: set aside
    };
    TKind Kind = TKind::None;
    std::vector<TSavedJob> Jobs;
    std::string SetAsideAs; // where a list that was not read now is; empty if it could not move
};

class TSavedListFile {
public:
    explicit TSavedListFile(std::string fileName) : FFileName(std::move(fileName)) {}

    // DataPath() + "JobList.dat".
    static std::string DefaultFileName();
    const std::string& FileName() const { return FFileName; }

    // Replaces the saved list in one step (temporary file, flush, rename), so that a crash leaves
    // the old list or the new one; the folder is created. Throws TIniFileError when it fails.
    void Save(const std::vector<TSavedJob>& jobs) const;
    // Save with the text of SavedListText; any thread (it touches no shared state).
    void SaveText(const std::string& text) const;
    // Removes the saved list: there is nothing left to offer.
    void Remove() const;
    // Reads the saved list. A list that cannot be read is never overwritten: it is renamed first,
    // with the suffix ".bad" (".bad1", ".bad2" ... when that name is taken). The temporary file
    // of a save that a crash cut off is removed.
    TSavedListLoad Load() const;

private:
    std::string SetAside() const;

    std::string FFileName;
};

// Whether any job has not finished (it waits, runs, failed or was stopped).
bool HasUnfinishedJobs(const std::vector<TSavedJob>& jobs);

// Tidies the output folders after the session that saved jobs ended. The working file of a
// finished job takes the job's final name (never replacing a file: a name held by another file
// meanwhile gives way to stem_1, stem_2 ...; an output that cannot be named keeps its working
// name); every other working file is removed. A saved list may have been changed by hand, so only
// a regular file (never a link) named as the program names the job's working file ("~temp",
// a number, the ending of the job's final name) at a plain absolute path is ever touched, and
// never one that a writer holds (another conversion writing it). Returns the jobs that had not
// finished, in list order, for the user to restore.
std::vector<TSavedJob> FinishInterruptedRun(const std::vector<TSavedJob>& jobs);

} // namespace lumavid

/*
 * Stores the job list as one text file and settles what an interrupted run left on disk. Load
 * clears leftover temporaries, parses the file and renames it aside when it is damaged or of a
 * newer or older form, which frees the name for the next save. FinishInterruptedRun then takes
 * saved jobs, returns the unfinished ones and renames or deletes the working files they name.
 */
#include "core/list/JobListStore.h"

#include "base/WriterLock.h"
#include "core/AppPaths.h"
#include "core/IniFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

namespace lumavid {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsWorkingFile(const std::string& path) {
    return NameOf(path).starts_with("~temp");
}

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing.
    return ::lstat(path.c_str(), &info) == 0;
}

// A regular file with content; a working file the engine created but never wrote into is empty.
bool HoldsOutput(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// name, then stem_1 + ext, stem_2 + ext ... as candidates for the final name.
std::string Candidate(const std::string& name, int h) {
    if (h == 0) return name;
    // The number goes before the last dot: with h = 2, "clip.mp4" becomes "clip_2.mp4", and with h
    // = 1, "a.tar.gz" becomes "a.tar_1.gz".
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    return stem + "_" + std::to_string(h) + ext;
}

// Renames working to the first free candidate of name in its folder; a file is never replaced.
void GiveFreeFinalName(const std::string& working, const std::string& name) {
    for (int h = 0; h < 1000; ++h) {
        const std::string target = FolderOf(working) + Candidate(name, h);
        // RENAME_NOREPLACE makes the test for a free name and the rename one step, so a file
        // created in between cannot be overwritten. A taken name (EEXIST) leads to the next
        // candidate; after any other error the working file keeps its name.
        if (::renameat2(AT_FDCWD, working.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno != EEXIST) return;
    }
}

// Removes what a save cut off by a crash left: the temporary files of WriteFileAtomically,
// ".<name>.XXXXXX" beside the list. Only this program's one running instance saves the list.
void RemoveStaleTemporaries(const std::string& fileName) {
    const std::string prefix = "." + NameOf(fileName) + ".";
    std::error_code error;
    for (std::filesystem::directory_iterator it(FolderOf(fileName), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        // For "JobList.dat" the prefix has 13 characters, so only names of exactly 19 match; the
        // length test spares longer files that merely begin alike.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            it->is_regular_file(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace

std::string TJobListStore::DefaultFileName() {
    return DataPath() + "JobList.dat";
}

void TJobListStore::Save(const std::vector<TSavedJob>& jobs) const {
    SaveText(SavedJobListText(jobs));
}

void TJobListStore::SaveText(const std::string& text) const {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(FolderOf(FFileName)), ignored);
    WriteFileAtomically(FFileName, text);
}

void TJobListStore::Remove() const {
    std::remove(FFileName.c_str());
}

std::string TJobListStore::SetAside() const {
    for (int n = 0; n < 1000; ++n) {
        // The first try is ".bad", then ".bad1", ".bad2" and so on, so files set aside earlier are
        // kept. An empty result means that no rename succeeded.
        const std::string target = FFileName + ".bad" + (n == 0 ? "" : std::to_string(n));
        if (::renameat2(AT_FDCWD, FFileName.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
            0)
            return target;
        if (errno != EEXIST) break;
    }
    return {};
}

TJobListLoad TJobListStore::Load() const {
    RemoveStaleTemporaries(FFileName);
    TJobListLoad load;
    // A missing file is no failure: the result keeps its defaults and nothing is set aside.
    if (!Exists(FFileName)) return load;
    std::ifstream in(FFileName, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // A file that exists but cannot be opened takes the same path as one whose text does not
    // parse: Unreadable, then set aside.
    switch (in && !in.bad() ? ParseSavedJobList(text.str(), load.Jobs) : TJobListParse::Damaged) {
    case TJobListParse::Read:
        load.Kind = TJobListLoad::TKind::Read;
        return load;
    case TJobListParse::Damaged:
        load.Kind = TJobListLoad::TKind::Unreadable;
        break;
    case TJobListParse::Newer:
        load.Kind = TJobListLoad::TKind::Newer;
        break;
    case TJobListParse::Older:
        load.Kind = TJobListLoad::TKind::Older;
        break;
    }
    load.SetAsideAs = SetAside();
    return load;
}

bool HasUnfinishedJobs(const std::vector<TSavedJob>& jobs) {
    for (const TSavedJob& job : jobs)
        if (job.State != TJobState::Finished) return true;
    return false;
}

std::vector<TSavedJob> FinishInterruptedRun(const std::vector<TSavedJob>& jobs) {
    std::vector<TSavedJob> unfinished;
    for (const TSavedJob& job : jobs) {
        // Unfinished jobs are kept for the caller, but their working files still go through the
        // steps below, which delete partial output.
        if (job.State != TJobState::Finished) unfinished.push_back(job);
        const std::string& working = job.WorkingFile;
        // A working file that a writer holds is no longer this list's: another conversion took
        // the name.
        if (!IsWorkingFile(working) || LockedByWriter(working)) continue;
        const std::string& name = job.Record.OutputFileName;
        // Only output with content from a finished job gets its final name. A name containing a
        // slash is refused because the rename could then leave the working file's folder.
        if (job.State == TJobState::Finished && HoldsOutput(working) && !name.empty() &&
            name.find('/') == std::string::npos)
            GiveFreeFinalName(working, name);
        else
            std::remove(working.c_str());
    }
    return unfinished;
}

} // namespace lumavid

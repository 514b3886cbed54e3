#include "core/list/SavedListFile.h"

#include "base/WriterLock.h"
#include "core/jobs/FinalNames.h"
#include "core/profiles/EncoderTables.h"
#include "core/settings/AppPaths.h"
#include "core/settings/IniFile.h"

#include <algorithm>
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

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An absolute path without "." or ".." steps or empty ones: it names the file it seems to.
bool IsPlainAbsolutePath(const std::string& path) {
    if (!path.starts_with('/')) return false;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view step(path.data() + start, end - start);
        if (step.empty() || step == "." || step == "..") return false;
        start = end + 1;
    }
    return true;
}

// Whether path is named as the program names the working file of a job whose final name is
// finalName: "~temp", a number or none, then the job's output ending, which is finalName's
// extension or a compound ending that ends with it ("_ipod.mp4").
bool IsWorkingFileOf(const std::string& path, const std::string& finalName) {
    constexpr std::string_view kPrefix = "~temp";
    const std::string name = NameOf(path);
    const std::size_t dot = finalName.rfind('.');
    if (!IsPlainAbsolutePath(path) || !name.starts_with(kPrefix) || dot == std::string::npos)
        return false;
    std::size_t at = kPrefix.size();
    while (at < name.size() && IsDigit(name[at]))
        ++at;
    const std::string ending = name.substr(at);
    const std::string extension = finalName.substr(dot);
    if (ending == extension) return true;
    const std::vector<std::string>& compound = CompoundEndings();
    return ending.ends_with(extension) &&
           std::find(compound.begin(), compound.end(), ending) != compound.end();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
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
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
            it->is_regular_file(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

} // namespace

std::string TSavedListFile::DefaultFileName() {
    return DataPath() + "JobList.dat";
}

void TSavedListFile::Save(const std::vector<TSavedJob>& jobs) const {
    SaveText(SavedListText(jobs));
}

void TSavedListFile::SaveText(const std::string& text) const {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(FolderOf(FFileName)), ignored);
    WriteFileAtomically(FFileName, text);
}

void TSavedListFile::Remove() const {
    std::remove(FFileName.c_str());
}

std::string TSavedListFile::SetAside() const {
    for (int n = 0; n < 1000; ++n) {
        const std::string target = FFileName + ".bad" + (n == 0 ? "" : std::to_string(n));
        if (::renameat2(AT_FDCWD, FFileName.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
            0)
            return target;
        if (errno != EEXIST) break;
    }
    return {};
}

TSavedListLoad TSavedListFile::Load() const {
    RemoveStaleTemporaries(FFileName);
    TSavedListLoad load;
    if (!Exists(FFileName)) return load;
    std::ifstream in(FFileName, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    switch (in && !in.bad() ? ParseSavedList(text.str(), load.Jobs) : TSavedListParse::Damaged) {
    case TSavedListParse::Read:
        load.Kind = TSavedListLoad::TKind::Read;
        return load;
    case TSavedListParse::Damaged:
        load.Kind = TSavedListLoad::TKind::Unreadable;
        break;
    case TSavedListParse::Newer:
        load.Kind = TSavedListLoad::TKind::Newer;
        break;
    case TSavedListParse::Older:
        load.Kind = TSavedListLoad::TKind::Older;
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
        if (job.State != TJobState::Finished) unfinished.push_back(job);
        const std::string& working = job.WorkingFile;
        const std::string& name = job.Record.OutputFileName;
        // Links are never followed nor removed; a file the program does not name is not its own,
        // nor is one that a writer holds (another conversion took the name).
        struct stat info {};
        if (!IsWorkingFileOf(working, name) || ::lstat(working.c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode) || LockedByWriter(working))
            continue;
        // A working file the engine created but never wrote into is empty. An output that cannot
        // be named stays under its working name.
        if (job.State == TJobState::Finished && info.st_size > 0) {
            std::string named, error;
            GiveFinalName(working, FolderOf(working) + name, named, error);
        } else {
            std::remove(working.c_str());
        }
    }
    return unfinished;
}

} // namespace lumavid

/*
 * Wraps the Linux services the program needs: process limits, allocator settings, the documents
 * folder and the check for optical discs. The first two change the whole process; the others only
 * read the environment, a configuration file or the file system. Failures are not thrown but
 * folded into the return value, such as a default folder or false.
 */
#include "core/Platform.h"

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/vfs.h>

namespace lumavid {

long RaiseOpenFileLimit() {
    rlimit limit{};
    // -1 stands both for a limit that cannot be read and, below, for no limit at all.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // If raising fails, limit keeps the old soft value and that is what is returned.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : long(limit.rlim_cur);
}

void TuneAllocatorForMediaLibraries() {
    // Setting either threshold also turns off glibc's own adjustment of them at run time, so both
    // are given.
    constexpr int kLargestHeapBlock = 4 * 1024 * 1024;
    constexpr int kFreeMemoryKept = 32 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    ::mallopt(M_TRIM_THRESHOLD, kFreeMemoryKept);
}

namespace {

std::string Environment(const char* name) {
    // getenv gives null for an unset variable, which must not reach std::string; unset and empty
    // become the same.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// path without trailing "/" ("/" stays "/").
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The value of the last XDG_DOCUMENTS_DIR line of user-dirs.dirs, "$HOME" expanded and quotes
// removed; empty when the file or the line is missing.
std::string XdgDocumentsDir(const std::string& home) {
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty()) config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    const std::string prefix = "XDG_DOCUMENTS_DIR=";
    std::string value;
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) value = line.substr(prefix.size());
    // quote is the index where the path begins. For "$HOME/Docs" in quotes and home /home/u it is
    // 1: the home folder is put in behind the opening quote, then both quotes are cut, leaving
    // /home/u/Docs.
    const size_t quote = value.size() > 1 && value.front() == '"' ? 1 : 0;
    if (value.compare(quote, 5, "$HOME") == 0) value.replace(quote, 5, home);
    if (quote && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace

std::string DocumentsFolder() {
    const std::string home =
        WithoutTrailingSlash(Environment("HOME").empty() ? "/" : Environment("HOME"));
    const std::string folder = XdgDocumentsDir(home);
    // A relative value is ignored like a missing one.
    if (!folder.empty() && folder.front() == '/') return WithoutTrailingSlash(folder);
    return WithoutTrailingSlash(home + "/Documents");
}

bool IsOpticalDiscFileSystem(long type) {
    constexpr long kIso9660 = 0x9660; // ISOFS_SUPER_MAGIC
    constexpr long kUdf = 0x15013346; // UDF_SUPER_MAGIC
    return type == kIso9660 || type == kUdf;
}

bool IsOpticalDiscFolder(const std::string& folder) {
    struct statfs info {};
    return statfs(folder.c_str(), &info) == 0 && IsOpticalDiscFileSystem(long(info.f_type));
}

} // namespace lumavid

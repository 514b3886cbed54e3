/*
 * Adapts the process to a Linux system and finds the user's folders. RaiseOpenFileLimit and
 * TuneAllocatorForMediaLibraries change settings of the whole process. The folder functions build
 * on each other: XdgBase gives the configuration folder, UserDirectory reads user-dirs.dirs from
 * it, and UserDirsEntry goes through that text line by line with UserDirsLine. UserDirsEntry takes
 * text and home folder as parameters, so it touches neither files nor environment.
 */
#include "core/settings/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <optional>
#include <sys/resource.h>
#include <sys/vfs.h>

namespace lumavid {

long RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // limit takes the raised value only when the call succeeds, so the result is the limit
        // really in force. With a soft limit of 1024 and a hard one of 4096 it is 4096, or still
        // 1024 after a failure.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // Here -1 means unlimited; the same value is returned above when the limit cannot be read.
    return limit.rlim_cur == RLIM_INFINITY ? -1 : long(limit.rlim_cur);
}

void TuneAllocatorForMediaLibraries() {
    // Setting either threshold also switches off glibc's own adjustment of the mapping threshold,
    // so both values stay as set here.
    constexpr int kLargestHeapBlock = 4 * 1024 * 1024;
    constexpr int kFreeMemoryKept = 32 * 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    ::mallopt(M_TRIM_THRESHOLD, kFreeMemoryKept);
}

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// path without trailing "/" ("/" stays "/").
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Home() {
    const std::string home = Environment("HOME");
    return WithoutTrailingSlash(home.empty() ? "/" : home);
}

// The absolute folder in the variable, else fallback under the home folder.
std::string XdgBase(const char* variable, const char* fallback) {
    const std::string folder = Environment(variable);
    // A relative path in the variable is treated like an unset variable, as the XDG rules require.
    return WithoutTrailingSlash(!folder.empty() && folder.front() == '/' ? folder
                                                                         : Home() + fallback);
}

// The folder that one line of user-dirs.dirs names when the line sets key; nullopt otherwise.
std::optional<std::string> UserDirsLine(std::string_view line, std::string_view key,
                                        std::string_view home) {
    size_t p = line.find_first_not_of(" \t");
    // This compares only the beginning, so a longer name such as XDG_VIDEOS_DIR2 passes; the test
    // for "=" below then refuses it. A comment line fails here because of its "#".
    if (p == std::string_view::npos || line.compare(p, key.size(), key) != 0) return std::nullopt;
    p = line.find_first_not_of(" \t", p + key.size());
    if (p == std::string_view::npos || line[p] != '=') return std::nullopt;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string_view::npos) return std::nullopt;
    const bool quoted = line[p] == '"';
    if (quoted) ++p;
    std::string folder;
    // After a lone opening quote p equals line.size(), a position compare still accepts; the
    // second branch then refuses the line.
    if (line.compare(p, 5, "$HOME") == 0) {
        p += 5;
        folder = home;
        // The variable name must end here, so "$HOMEWORK/a" is refused instead of being read as
        // the home folder followed by "WORK/a".
        if (p < line.size() && line[p] != '/' && line[p] != '"') return std::nullopt;
    } else if (p >= line.size() || line[p] != '/') {
        return std::nullopt;
    }
    for (; p < line.size() && !(quoted && line[p] == '"'); ++p) {
        // Skips the backslash so that the next character is copied literally, even a quote; a
        // backslash at the very end of the line is kept.
        if (line[p] == '\\' && p + 1 < line.size()) ++p;
        folder += line[p];
    }
    return folder;
}

} // namespace

std::string ConfigHome() {
    return XdgBase("XDG_CONFIG_HOME", "/.config");
}

std::string DataHome() {
    return XdgBase("XDG_DATA_HOME", "/.local/share");
}

std::string UserDirsEntry(std::string_view text, std::string_view name, std::string_view home) {
    const std::string key = "XDG_" + std::string(name) + "_DIR";
    std::string folder;
    while (!text.empty()) {
        // A last line without a line feed makes find return npos, which is cut down to the length
        // of the text.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Later lines replace earlier ones, but a line whose value is refused leaves the folder
        // found before it in place.
        if (std::optional<std::string> entry = UserDirsLine(line, key, home))
            folder = std::move(*entry);
        // Steps over the line feed too; the bound keeps remove_prefix within the text on an
        // unterminated last line.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return folder;
}

std::string UserDirectory(std::string_view name, std::string_view fallback) {
    const std::string home = Home();
    std::ifstream in(ConfigHome() + "/user-dirs.dirs");
    // A file that cannot be opened yields an empty text, so the fallback is used without a
    // separate check.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string folder = UserDirsEntry(text, name, home);
    return WithoutTrailingSlash(folder.empty() ? home + "/" + std::string(fallback) : folder);
}

std::string VideosFolder() {
    return UserDirectory("VIDEOS", "Videos");
}

std::string PicturesFolder() {
    return UserDirectory("PICTURES", "Pictures");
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

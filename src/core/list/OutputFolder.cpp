/*
 * Tells whether a folder can take output files and whether its file system has room for them.
 * FindSpaceShortage adds up the needs per folder, compares each sum with FreeBytes and stops at
 * the first folder that falls short.
 */
#include "core/list/OutputFolder.h"

#include "core/settings/Platform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lumavid {

TOutputFolderCheck CheckOutputFolder(const std::string& folder) {
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return TOutputFolderCheck::Invalid;
    // Tested before write access, so that a read-only disc is reported as OpticalDisc and not as
    // Invalid.
    if (IsOpticalDiscFolder(folder)) return TOutputFolderCheck::OpticalDisc;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return TOutputFolderCheck::Invalid;
    return TOutputFolderCheck::Usable;
}

std::optional<std::int64_t> FreeBytes(const std::string& folder) {
    struct statvfs info {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    return std::int64_t(info.f_bavail) * std::int64_t(info.f_frsize);
}

std::optional<TSpaceShortage> FindSpaceShortage(const std::vector<TPlannedOutput>& outputs) {
    std::map<std::string, double> needs;
    // The map sorts by folder name; this list keeps the order of first appearance, which decides
    // the shortage reported.
    std::vector<std::string> order;
    for (const TPlannedOutput& output : outputs) {
        auto [it, added] = needs.emplace(output.Folder, 0.0);
        if (added) order.push_back(output.Folder);
        it->second += std::max(output.Needed, 0.0);
    }
    for (const std::string& folder : order) {
        const std::optional<std::int64_t> free = FreeBytes(folder);
        // Rounded up, so a need of 10.2 bytes asks for 11.
        const auto needed = std::int64_t(std::ceil(needs[folder]));
        if (free && *free < needed) return TSpaceShortage{folder, *free, needed};
    }
    return std::nullopt;
}

} // namespace lumavid

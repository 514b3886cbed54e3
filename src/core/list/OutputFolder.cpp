#include "core/list/OutputFolder.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace lumavid {

namespace {

constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

} // namespace

TOutputFolderCheck CheckOutputFolder(const std::string& folder) {
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return TOutputFolderCheck::Invalid;
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) == 0 &&
        (long(fs.f_type) == kIso9660Magic || long(fs.f_type) == kUdfMagic))
        return TOutputFolderCheck::OpticalDisc;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return TOutputFolderCheck::Invalid;
    return TOutputFolderCheck::Usable;
}

} // namespace lumavid

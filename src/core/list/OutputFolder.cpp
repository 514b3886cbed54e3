#include "core/list/OutputFolder.h"

#include "core/Platform.h"

#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {

TOutputFolderCheck CheckOutputFolder(const std::string& folder) {
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return TOutputFolderCheck::Invalid;
    if (IsOpticalDiscFolder(folder)) return TOutputFolderCheck::OpticalDisc;
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return TOutputFolderCheck::Invalid;
    return TOutputFolderCheck::Usable;
}

} // namespace lumavid

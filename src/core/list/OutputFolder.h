#pragma once

#include <string>

namespace lumavid {

enum class TOutputFolderCheck {
    Usable,
    Invalid,     // missing, not a folder, or not writable
    OpticalDisc, // on an ISO 9660 or UDF file system
};

// Whether converted files can be written into folder.
TOutputFolderCheck CheckOutputFolder(const std::string& folder);

} // namespace lumavid

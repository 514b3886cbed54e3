#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumavid {

enum class TOutputFolderCheck {
    Usable,
    Invalid,     // missing, not a folder, or not writable
    OpticalDisc, // on an ISO 9660 or UDF file system
};

// Whether converted files can be written into folder.
TOutputFolderCheck CheckOutputFolder(const std::string& folder);

// The bytes an ordinary user may still write on the file system of folder (statvfs); nothing when
// it cannot be told.
std::optional<std::int64_t> FreeBytes(const std::string& folder);

// An output file that is expected to need Needed bytes in Folder.
struct TPlannedOutput {
    std::string Folder;
    double Needed = 0; // below 0 counts as 0
};

// A folder whose free space is below what the outputs planned for it are expected to need.
struct TSpaceShortage {
    std::string Folder;
    std::int64_t Free = 0;
    std::int64_t Needed = 0;
};

// The first folder, in the order of outputs, that has less free space than the sum of its
// outputs' needs; folders whose free space cannot be told are passed over.
std::optional<TSpaceShortage> FindSpaceShortage(const std::vector<TPlannedOutput>& outputs);

} // namespace lumavid

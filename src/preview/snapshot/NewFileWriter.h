#pragma once

// Writing a new file so that it appears under its name only when it is complete: the bytes go to
// an unnamed file in the target folder (a hidden temporary one where the file system has no
// unnamed files), which is then linked under the final name. A file of that name is never
// replaced, and on any failure (a full disk, a folder that went away) nothing is left behind.
// No Qt.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace lumavid {

struct TNewFileResult {
    bool Ok = false;
    std::string Path;  // the name the file got
    std::string Error; // why it was not written
};

// Writes bytes into folder under the name pickName() returns (a full path inside folder). When
// that name is taken by the time the file is complete, pickName is asked again (at most a few
// times). Any thread.
TNewFileResult WriteNewFile(const std::string& folder, const std::function<std::string()>& pickName,
                            std::span<const std::uint8_t> bytes);

} // namespace lumavid

/*
 * Ties a uniquely named folder to the lifetime of an object: the constructor makes it, the
 * destructor removes it, and an empty FPath records that there is none.
 */
#include "base/PrivateFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace lumavid {

namespace fs = std::filesystem;

TPrivateFolder::TPrivateFolder(const std::string& prefix, const std::string& parent) {
    std::error_code error;
    const fs::path under = parent.empty() ? fs::temp_directory_path(error) : fs::path(parent);
    if (error) return;
    std::string pattern = (under / (prefix + "XXXXXX")).string();
    // mkdtemp overwrites the six X in the buffer itself, so pattern holds the real name
    // afterwards.
    if (::mkdtemp(pattern.data()) != nullptr) FPath = pattern; // made for this user alone
}

TPrivateFolder::~TPrivateFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    if (!FPath.empty()) fs::remove_all(FPath, error);
}

std::string TPrivateFolder::File(const std::string& name) const {
    // With an empty FPath this is just name, relative to the working directory, so Path() has to
    // be checked first.
    return (fs::path(FPath) / name).string();
}

} // namespace lumavid

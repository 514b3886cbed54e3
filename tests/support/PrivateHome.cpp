/*
 * Redirects the process's environment to folders under a given home, recording each old value
 * first so that destruction can put it back.
 */
#include "support/PrivateHome.h"

#include <cstdlib>

namespace lumavid::test {

namespace {

// Keeps a variable that was absent distinct from one set to empty text.
constexpr const char* kUnset = "\x01";
const char* const kFolders[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

} // namespace

TPrivateHome::TPrivateHome(const std::filesystem::path& home) {
    const auto point = [this](const char* name, const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        const char* value = std::getenv(name);
        // Copied before setenv, which may invalidate the pointer from getenv.
        FSaved.emplace_back(name, value ? value : kUnset);
        setenv(name, folder.c_str(), 1);
    };
    point("HOME", home);
    for (const char* name : kFolders)
        point(name, home / name);
    // The runtime folder is the user's alone, as the desktop makes it.
    std::filesystem::permissions(home / "XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
}

TPrivateHome::~TPrivateHome() {
    for (const auto& [name, value] : FSaved)
        value == kUnset ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

} // namespace lumavid::test

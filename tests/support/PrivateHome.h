#pragma once

// A home of the test's own: while an instance lives, HOME points at a folder and the XDG folders
// (configuration, data, cache, state, runtime) at folders inside it, so that nothing a test runs
// touches a real home. The variables are restored when it goes.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lumavid::test {

class TPrivateHome {
public:
    // Creates home and the folders inside it.
    explicit TPrivateHome(const std::filesystem::path& home);
    ~TPrivateHome();
    TPrivateHome(const TPrivateHome&) = delete;
    TPrivateHome& operator=(const TPrivateHome&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> FSaved; // name, value ("\x01": unset)
};

} // namespace lumavid::test

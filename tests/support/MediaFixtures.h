#pragma once

// Test fixtures made at test time: temporary folders and small media files encoded through the
// engine's loader (no committed media, no outside tools).

#include <filesystem>
#include <string>

namespace lumavid::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // Path of name inside the folder, as UTF-8 text.
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

} // namespace lumavid::test

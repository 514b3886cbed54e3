#pragma once

// A folder of the program's own under a temporary folder, for files a run keeps for a while
// (pass statistics, an encode kept aside, a stretch encoded to compare): only this process
// reads it, and it goes with everything in it when the object goes.

#include <string>

namespace lumavid {

class TPrivateFolder {
public:
    // Made under parent (empty: the system's temporary folder) with a name starting with prefix.
    // Path() is empty when it could not be made.
    TPrivateFolder(const std::string& prefix, const std::string& parent = {});
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    const std::string& Path() const { return FPath; }
    // The path of a file of that name in the folder.
    std::string File(const std::string& name) const;

private:
    std::string FPath;
};

} // namespace lumavid

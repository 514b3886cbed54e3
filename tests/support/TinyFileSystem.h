#pragma once

// A small file system of its own for a test that needs a full disk: a tmpfs of the given size
// mounted on a new folder, unmounted and removed when the object goes. Mounting needs the right
// to mount (root in the test sandbox); without it Mounted() is false and the test skips.

#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace lumavid::test {

class TTinyFileSystem {
public:
    TTinyFileSystem(const std::string& folder, int megabytes) : FPath(folder) {
        std::error_code ec;
        std::filesystem::create_directories(FPath, ec);
        const std::string options = "size=" + std::to_string(megabytes) + "m";
        FMounted = !ec && ::mount("tmpfs", FPath.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TTinyFileSystem() {
        if (FMounted) ::umount2(FPath.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTinyFileSystem(const TTinyFileSystem&) = delete;
    TTinyFileSystem& operator=(const TTinyFileSystem&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    bool FMounted = false;
};

} // namespace lumavid::test

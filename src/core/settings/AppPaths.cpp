#include "core/settings/AppPaths.h"

#include "core/settings/Platform.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace lumavid {

namespace {

std::string gAppPath;

} // namespace

const std::string& AppPath() {
    return gAppPath;
}

void SetAppPath(const std::string& folder) {
    gAppPath = folder;
    if (gAppPath.empty() || gAppPath.back() != '/') gAppPath += '/';
}

std::string ConfigPath() {
    return ConfigHome() + "/Lumavid/";
}

std::string DataPath() {
    return DataHome() + "/Lumavid/";
}

std::string WritableDataPath() {
    return access(gAppPath.c_str(), W_OK | X_OK) == 0 ? gAppPath : ConfigPath();
}

namespace {

// folder + name; when folder holds no such file, a copy of AppPath() + name, if there is one, is
// placed there first. The name in the program folder when it cannot be copied.
std::string CarriedOverFile(const std::string& folder, const std::string& name) {
    const std::string file = folder + name;
    if (folder == gAppPath) return file;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (std::filesystem::exists(file, error) || !std::filesystem::exists(gAppPath + name, error))
        return file;
    std::filesystem::copy_file(gAppPath + name, file, error);
    if (!error) return file;
    std::filesystem::remove(file, error); // a part written before the copy failed
    return gAppPath + name;
}

} // namespace

std::string WritableDataFile(const std::string& name) {
    return CarriedOverFile(WritableDataPath(), name);
}

std::string OptionsFile() {
    return CarriedOverFile(ConfigPath(), "Options.qrs");
}

} // namespace lumavid

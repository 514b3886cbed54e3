/*
 * Keeps the program folder in one global, which SetAppPath must fill before paths are built from
 * it.
 */
#include "core/AppPaths.h"

namespace lumavid {

namespace {
std::string gAppPath;
}

const std::string& AppPath() { return gAppPath; }

std::string OptionsFile() { return gAppPath + "Options.qrs"; }

void SetAppPath(const std::string& folder) {
    gAppPath = folder;
    // back() needs a character, so emptiness is tested first; an empty folder becomes "/".
    if (gAppPath.empty() || gAppPath.back() != '/')
        gAppPath += '/';
}

} // namespace lumavid

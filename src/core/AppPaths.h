#pragma once

#include <string>

namespace lumavid {

// The program folder and the files the program keeps in it. Every path is built by plain
// concatenation; AppPath() ends with "/".
const std::string& AppPath();
std::string OptionsFile(); // AppPath() + "Options.qrs"

// Sets the program folder (normally the folder of the executable). A missing trailing "/" is added.
void SetAppPath(const std::string& folder);

} // namespace lumavid

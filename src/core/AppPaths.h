#pragma once

#include <string>

namespace lumavid {

// The program folder and the files the program keeps in it. Every path is built by plain
// concatenation; AppPath() and WritableDataPath() end with "/".
const std::string& AppPath();

// Sets the program folder (normally the folder of the executable). A missing trailing "/" is added.
void SetAppPath(const std::string& folder);

// The user's configuration folder for the program: $XDG_CONFIG_HOME (when set to an absolute
// path, else $HOME/.config) + "/Lumavid/".
std::string ConfigPath();

// The user's data folder for the program (the saved job list): $XDG_DATA_HOME (when set to an
// absolute path, else $HOME/.local/share) + "/Lumavid/".
std::string DataPath();

// The folder of the files the program writes (options file, profile catalogue): AppPath() when
// that folder is writable, else ConfigPath().
std::string WritableDataPath();

// WritableDataPath() + name. When that lies in the configuration folder, the folder is created and
// a copy of AppPath() + name, if the program folder holds one and the configuration folder does
// not, is placed there first, so that shipped content (the catalogue) is carried over.
std::string WritableDataFile(const std::string& name);

std::string OptionsFile(); // WritableDataFile("Options.qrs")

} // namespace lumavid

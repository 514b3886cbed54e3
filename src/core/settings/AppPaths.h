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

// The folder of the profile catalogue, which the program edits: AppPath() when that folder is
// writable, else ConfigPath().
std::string WritableDataPath();

// WritableDataPath() + name. When that lies in the configuration folder, the folder is created and
// a copy of AppPath() + name, if the program folder holds one and the configuration folder does
// not, is placed there first, so that shipped content (the catalogue) is carried over; when the
// copy cannot be made, AppPath() + name.
std::string WritableDataFile(const std::string& name);

// The options file: ConfigPath() + "Options.qrs", whether or not the program folder is writable.
// An options file that an earlier version kept in the program folder is carried over (copied)
// when the configuration folder has none yet, so its settings are read and from then on written
// here; when it cannot be carried over, the one in the program folder stays in use.
std::string OptionsFile();

} // namespace lumavid

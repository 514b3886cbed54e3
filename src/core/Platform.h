#pragma once

#include <string>

namespace lumavid {

// The user's documents folder, without a trailing "/": XDG_DOCUMENTS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs, "$HOME" expanded) when it
// names an absolute folder, else $HOME + "/Documents". The same answer as the desktop toolkit's
// documents location, so that every front end agrees.
std::string DocumentsFolder();

// Every job of the file list keeps its input and its working file open (two descriptors), so a
// list of a thousand files needs more than the usual soft limit of open files: the soft limit is
// raised to the hard one. Returns the limit in force.
long RaiseOpenFileLimit();

// True when folder lies on an optical disc: its file system (statfs) is ISO 9660 or UDF. A folder
// that cannot be examined is not taken for one.
bool IsOpticalDiscFolder(const std::string& folder);

// The statfs file-system types of optical discs.
bool IsOpticalDiscFileSystem(long type);

} // namespace lumavid

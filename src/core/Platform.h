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

} // namespace lumavid

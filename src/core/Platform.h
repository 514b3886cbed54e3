#pragma once

#include <string>

namespace lumavid {

// The user's documents folder, without a trailing "/": XDG_DOCUMENTS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs, "$HOME" expanded) when it
// names an absolute folder, else $HOME + "/Documents". The same answer as the desktop toolkit's
// documents location, so that every front end agrees.
std::string DocumentsFolder();

} // namespace lumavid

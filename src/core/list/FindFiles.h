#pragma once

#include <string>
#include <vector>

namespace lumavid {

// The files of folder as full paths (folder + "/" + name, the file system's bytes), for adding to
// the file list. Names are sorted without regard to ASCII case (equal names by their bytes); with
// recurse, the files of a folder come before those of its subfolders, which are visited in the same
// order. Only regular files are listed (a pipe or device would block or never end when probed),
// and symbolic links to folders are not followed (they could loop). A folder that does not exist
// or cannot be read, also one that vanishes meanwhile, contributes nothing.
std::vector<std::string> FindFiles(const std::string& folder, bool recurse);

// The order FindFiles lists names in.
bool NameLess(const std::string& a, const std::string& b);

} // namespace lumavid

#pragma once

#include <cstddef>
#include <string>
#include <system_error>

namespace lumavid {

// A file name of the program's text (UTF-8) as the file system takes it: converted to the locale's
// character set when it survives the round trip, else the UTF-8 bytes themselves (as the engine
// opens such names).
std::string NativeFileName(const std::string& utf8);

// File system tests on program text (UTF-8), which names files in the locale's character set.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool RemoveFile(const std::string& path);

// The longest file name, in bytes, that the file system of folder takes (pathconf _PC_NAME_MAX);
// kDefaultNameMax when it does not tell.
std::size_t NameMaxOf(const std::string& folder);

// Renames from to to in one step unless a file (or link) of that name exists: an existing file is
// never replaced, and errc::file_exists is returned instead. Where the file system offers neither
// a rename that refuses to replace nor hard links, the name is looked at just before a plain
// rename. Paths are file system bytes.
std::error_code RenameNoReplace(const std::string& from, const std::string& to);
// How RenameNoReplace works on a file system that cannot refuse to replace in a rename: a hard
// link of the new name, which fails when the name exists, then the old name is removed.
std::error_code LinkThenUnlink(const std::string& from, const std::string& to);

// After a run a job's working file takes its final name. When the working file exists and the two
// paths differ, it is renamed to finalFile or, when a file has taken that name meanwhile, to the
// first free NumberedName of it: a file is never replaced. named is the path the output has after
// the call, empty when there is no working file. Returns false with a message in error when the
// rename failed; the working file then keeps its name. A missing working file (the job wrote
// nothing) is not an error and leaves any file of the final name untouched.
bool GiveFinalName(const std::string& workingFile, const std::string& finalFile, std::string& named,
                   std::string& error);

} // namespace lumavid

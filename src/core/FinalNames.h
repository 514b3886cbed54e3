#pragma once

#include <string>

namespace lumavid {

// A file name of the program's text (UTF-8) as the file system takes it: converted to the locale's
// character set when it survives the round trip, else the UTF-8 bytes themselves (as the engine
// opens such names).
std::string NativeFileName(const std::string& utf8);

// File system tests on program text (UTF-8), which names files in the locale's character set.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool RemoveFile(const std::string& path);

// After a run a job's working file takes its final name. When the working file exists and the two
// paths differ, the working file is renamed, replacing a file of the final name. Returns false
// with a message in error when the rename failed; a missing working file (the job wrote nothing)
// is not an error and leaves any file of the final name untouched.
bool GiveFinalName(const std::string& workingFile, const std::string& finalFile,
                   std::string& error);

} // namespace lumavid

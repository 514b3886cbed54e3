#pragma once

#include <string>

namespace lumavid {

// The program environment every command shares with the desktop program: the program folder (the
// folder of this executable), its language texts, and the engine libraries.

// Sets the program folder and loads the language file the desktop program would load from it.
void SetUpProgramFolder();

// Loads the converter's libraries, first from the program folder's bin/Qorvdll. False with the
// loader's message in error.
bool LoadEngineLibraries(std::string& error);

// The output folder of a conversion: the given folder, or else the stored output folder (VideoOPP)
// or, without one, the default output folder, created like the desktop program creates it at
// start. Throws std::runtime_error naming the folder when it does not exist.
std::string ResolveOutputFolder(const std::string& given);

// A file or folder name made absolute against the working folder, as the desktop program's list
// holds full paths. Names are the file system's bytes, never re-encoded.
std::string AbsolutePath(const std::string& path);

} // namespace lumavid

#pragma once

#include <string>
#include <string_view>

namespace lumavid {

// The user's base folders of the XDG layout, without a trailing "/": $XDG_CONFIG_HOME (resp.
// $XDG_DATA_HOME) when set to an absolute path, else ~/.config (resp. ~/.local/share).
std::string ConfigHome();
std::string DataHome();

// The desktop's folder for one kind of the user's files (XDG user directories), without a trailing
// "/": the XDG_<name>_DIR entry of $XDG_CONFIG_HOME/user-dirs.dirs ($XDG_CONFIG_HOME when set to
// an absolute path, else ~/.config) when it names a folder, else $HOME + "/" + fallback.
std::string UserDirectory(std::string_view name, std::string_view fallback);
std::string VideosFolder();   // UserDirectory("VIDEOS", "Videos")
std::string PicturesFolder(); // UserDirectory("PICTURES", "Pictures")

// The folder that the last XDG_<name>_DIR line of the text of a user-dirs.dirs file names, as the
// desktop reads it: an absolute path or one starting with "$HOME" (replaced by home), in double
// quotes or not, with "\" escaping the next character; lines starting with "#" are comments.
// Empty when there is no such line or its value is neither absolute nor under $HOME.
std::string UserDirsEntry(std::string_view text, std::string_view name, std::string_view home);

// A run holds the inputs and outputs of every job converting at once, and the media libraries
// open further files of their own: the soft limit of open files is raised to the hard one.
// Returns the limit in force.
long RaiseOpenFileLimit();

// The media libraries allocate and free blocks of hundreds of kilobytes for every file they open
// (codec contexts and their tables). With the allocator's defaults each such block is mapped
// afresh and its pages faulted in again, and free memory at the top of the heap is handed back
// at once: adding a folder of small files spent a third of its time so. Blocks below 4 MB now
// come from the heap, and up to 32 MB of free memory is kept there for reuse. Called once at
// start-up, before other threads exist.
void TuneAllocatorForMediaLibraries();

// True when folder lies on an optical disc: its file system (statfs) is ISO 9660 or UDF. A folder
// that cannot be examined is not taken for one.
bool IsOpticalDiscFolder(const std::string& folder);

// The statfs file-system types of optical discs.
bool IsOpticalDiscFileSystem(long type);

} // namespace lumavid

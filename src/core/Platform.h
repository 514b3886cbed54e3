#pragma once

#include <string>

namespace lumavid {

// The user's documents folder, without a trailing "/": XDG_DOCUMENTS_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config/user-dirs.dirs, "$HOME" expanded) when it
// names an absolute folder, else $HOME + "/Documents". The same answer as the desktop toolkit's
// documents location, so that every front end agrees.
std::string DocumentsFolder();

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

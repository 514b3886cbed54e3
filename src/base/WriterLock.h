#pragma once

// The lock of a file being written. A writer holds an exclusive advisory lock (flock) on the
// descriptor it writes through, from the moment it creates the file until it closes it; whoever
// tidies a folder leaves a locked file alone, whichever process (this one included) writes it.

#include <string>

namespace lumavid {

// Opens path for writing, creating it when missing (mode 0666 less the umask), takes the lock
// without waiting and only then empties the file, so that a file another writer holds is never
// cut short. Returns the descriptor, which owns the lock until it is closed, or -errno on failure:
// -EWOULDBLOCK when another writer holds the file.
int OpenLockedForWriting(const std::string& path);

// Whether a writer holds the lock of the file at path. False when the file is missing or cannot
// be opened to ask.
bool LockedByWriter(const std::string& path);

} // namespace lumavid

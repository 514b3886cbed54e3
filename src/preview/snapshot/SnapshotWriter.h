#pragma once

// Saving a picture as a snapshot file: the checks on the folder, the name (GetSaveImageFile), the
// coding in the chosen format and the writing of a complete new file. Any thread; no Qt in the
// interface.

#include "engine/picture/Bitmap.h"
#include "preview/snapshot/SnapshotNaming.h"

#include <string>

namespace lumavid {

enum class TSnapshotOutcome {
    Written,       // FileName holds the new file
    NoPicture,     // the picture is empty: nothing written
    InvalidFolder, // the folder does not exist, is not a folder or cannot be written: nothing
                   // written
    Failed,        // coding or writing failed (Error says why): nothing written
};

struct TSnapshotResult {
    TSnapshotOutcome Outcome = TSnapshotOutcome::Failed;
    std::string FileName;
    std::string Error;
};

// True when folder is an existing folder in which files can be created.
bool SnapshotFolderUsable(const std::string& folder);

// Saves picture into folder, named after inputFile (GetSaveImageFile), in format. An existing
// file is never replaced, and no file (final, partial or temporary) stays behind unless the
// outcome is Written.
TSnapshotResult SaveSnapshot(const TBitmap& picture, const std::string& folder,
                             const std::string& inputFile, TSnapshotFormat format);

} // namespace lumavid

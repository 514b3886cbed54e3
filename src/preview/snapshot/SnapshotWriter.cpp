/*
 * Runs the save as a chain of steps that each return early on failure, with the encoding done in
 * memory before a file is created. The result starts as Failed, so the encoding and writing exits
 * set only Error.
 */
#include "preview/snapshot/SnapshotWriter.h"

#include "preview/snapshot/ImageEncoders.h"
#include "preview/snapshot/NewFileWriter.h"

#include <filesystem>
#include <unistd.h>

namespace lumavid {

bool SnapshotFolderUsable(const std::string& folder) {
    std::error_code error;
    // Creating an entry in a folder takes both write and search permission.
    return !folder.empty() && std::filesystem::is_directory(folder, error) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

TSnapshotResult SaveSnapshot(const TBitmap& picture, const std::string& folder,
                             const std::string& inputFile, TSnapshotFormat format) {
    TSnapshotResult result;
    if (!SnapshotFolderUsable(folder)) {
        result.Outcome = TSnapshotOutcome::InvalidFolder;
        return result;
    }
    if (picture.Empty()) {
        result.Outcome = TSnapshotOutcome::NoPicture;
        return result;
    }
    const TEncodedImage image = EncodeImage(picture, format);
    if (!image.Ok) {
        result.Error = image.Error;
        return result;
    }
    const auto exists = [](const std::string& path) {
        std::error_code error;
        // Looks at a link itself, so a dangling one counts as taken; following it would offer a
        // name that linking refuses on each attempt.
        return std::filesystem::exists(std::filesystem::symlink_status(path, error));
    };
    const TNewFileResult written = WriteNewFile(
        folder, [&] { return GetSaveImageFile(folder, inputFile, format, exists); }, image.Bytes);
    if (!written.Ok) {
        result.Error = written.Error;
        return result;
    }
    result.Outcome = TSnapshotOutcome::Written;
    result.FileName = written.Path;
    return result;
}

} // namespace lumavid

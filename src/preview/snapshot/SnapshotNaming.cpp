/*
 * Turns the stored format number into a format and extension, and builds a path by counting up a
 * suffix until the exists callback reports a free name. Nothing is reserved, so the name may be
 * taken before the caller uses it.
 */
#include "preview/snapshot/SnapshotNaming.h"

#include <filesystem>

namespace lumavid {

TSnapshotFormat SnapshotFormatOf(int imageFormats) {
    if (imageFormats < 0 || imageFormats > static_cast<int>(TSnapshotFormat::Hdp))
        return TSnapshotFormat::Bmp;
    return static_cast<TSnapshotFormat>(imageFormats);
}

const char* SnapshotExtension(TSnapshotFormat format) {
    switch (format) {
    case TSnapshotFormat::Jpeg:
        return ".jpg";
    case TSnapshotFormat::Gif:
        return ".gif";
    case TSnapshotFormat::Png:
        return ".png";
    case TSnapshotFormat::Tiff:
        return ".tiff";
    case TSnapshotFormat::Hdp:
        return ".hdp";
    case TSnapshotFormat::Bmp:
        break;
    }
    return ".bmp";
}

std::string GetSaveImageFile(const std::string& folder, const std::string& inputFile,
                             TSnapshotFormat format, const TFileExists& exists) {
    // Drops only the last extension: "a/clip.tar.gz" gives "clip.tar".
    std::string stem = std::filesystem::path(inputFile).stem().string();
    if (stem.empty()) stem = "snapshot";
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    base += stem;
    const std::string extension = SnapshotExtension(format);
    std::string candidate = base + extension;
    // With "clip.png" and "clip_1.png" taken, the third question, for "clip_2.png", ends the loop.
    for (int n = 1; exists(candidate); ++n)
        candidate = base + "_" + std::to_string(n) + extension;
    return candidate;
}

} // namespace lumavid

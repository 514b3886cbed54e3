#pragma once

// The snapshot formats and the names of snapshot files. No Qt; the file system is asked through
// a callback so that the rules are testable on their own.

#include <functional>
#include <string>

namespace lumavid {

// The program setting ImageFormats: 0 … 5.
enum class TSnapshotFormat { Bmp = 0, Jpeg = 1, Gif = 2, Png = 3, Tiff = 4, Hdp = 5 };

// The format of an ImageFormats value; values outside 0 … 5 give Bmp.
TSnapshotFormat SnapshotFormatOf(int imageFormats);
// ".bmp", ".jpg", ".gif", ".png", ".tiff" or ".hdp".
const char* SnapshotExtension(TSnapshotFormat format);

using TFileExists = std::function<bool(const std::string& path)>;

// The file name for the next snapshot: folder + "/" + stem + extension, where stem is inputFile
// without folder and extension; when that name is taken, stem + "_1", "_2", … up to the first
// free one. An empty stem becomes "snapshot".
std::string GetSaveImageFile(const std::string& folder, const std::string& inputFile,
                             TSnapshotFormat format, const TFileExists& exists);

} // namespace lumavid

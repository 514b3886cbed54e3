#pragma once

#include "engine/picture/Bitmap.h"

#include <memory>
#include <string>

namespace lumavid {

// Reads the first picture of an image file (BMP, JPEG, GIF, PNG, TIFF, XPM and the other still
// formats the libraries' image demuxers know) into a 24-bit bitmap. The format is recognised by
// the file's content, never by its name, so any file name works. Needs the probe's libraries
// (ProbeLibraries) loaded; raises FFmpegException with the file name and the failed step.
TBitmap ReadImageFile(const std::string& fileName);

// The option builder's overlay reader: the picture, or nothing when the libraries are not loaded
// or the file cannot be read or converted. Never throws.
std::shared_ptr<const TBitmap> ReadOverlayImage(const std::string& fileName);

} // namespace lumavid

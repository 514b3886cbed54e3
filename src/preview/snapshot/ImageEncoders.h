#pragma once

// Encoders of a snapshot picture into the bytes of an image file. BMP, JPEG, PNG and TIFF go
// through Qt's image writers (default settings), GIF through giflib (the picture reduced to a 256
// colour palette), HD Photo through libjxr (lossless, 8 bits per channel). Any thread.

#include "engine/picture/Bitmap.h"
#include "preview/snapshot/SnapshotNaming.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumavid {

struct TEncodedImage {
    bool Ok = false;
    std::vector<std::uint8_t> Bytes;
    std::string Error;
};

// The picture as a file of the format; the picture must not be empty.
TEncodedImage EncodeImage(const TBitmap& picture, TSnapshotFormat format);

// The single encoders, for EncodeImage.
TEncodedImage EncodeWithQt(const TBitmap& picture, const char* qtFormat);
TEncodedImage EncodeGif(const TBitmap& picture);
TEncodedImage EncodeHdPhoto(const TBitmap& picture);

} // namespace lumavid

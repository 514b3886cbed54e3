/*
 * Allocates the padded pixel rows of a bitmap and converts between packed colours and their stored
 * bytes.
 */
#include "engine/picture/Bitmap.h"

#include <stdexcept>

namespace lumavid {

void TBitmap::SetSize(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("Invalid bitmap size");
    // One zero side empties both.
    if (width == 0 || height == 0) width = height = 0;
    FWidth = width;
    FHeight = height;
    // Rounds up to a multiple of four: 3 pixels take 9 bytes, so the stride is 12.
    FStride = (width * 3 + 3) & ~3;
    // Unlike resize, assign also clears pixels left from an earlier size.
    FPixels.assign(std::size_t(FStride) * height + (height > 0 ? kScalerSlack : 0), 0);
}

void TBitmap::Fill(TColor color) {
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            SetPixel(x, y, color);
}

TColor TBitmap::Pixel(int x, int y) const {
    const std::uint8_t* p = Row(y) + x * 3;
    return MakeColor(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
    std::uint8_t* p = Row(y) + x * 3;
    p[0] = ColorBlue(color);
    p[1] = ColorGreen(color);
    p[2] = ColorRed(color);
}

} // namespace lumavid

#pragma once

#include <cstdint>
#include <vector>

namespace lumavid {

// A colour as the records and the overlay settings store it: 0x00BBGGRR (red in the low byte),
// so $FFFFFF is white and 0 is black.
using TColor = std::uint32_t;

constexpr TColor MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t ColorRed(TColor c) {
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t ColorGreen(TColor c) {
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t ColorBlue(TColor c) {
    return std::uint8_t((c >> 16) & 0xFF);
}

// The engine's 24-bit picture: three bytes per pixel in the order blue, green, red; rows top-down,
// each row padded to a multiple of four bytes (Stride). The GUI wraps the pixels as a QImage of
// Format_BGR888 with this stride. A bitmap owns its pixels; copies are deep.
class TBitmap {
public:
    // Largest width or height accepted; larger sizes raise std::invalid_argument.
    static constexpr int kMaxSide = 16384;
    // Bytes of memory kept after the last row of every picture buffer the scaler writes: its
    // conversions without scaling store whole blocks of pixels and run past the end of a row whose
    // width is not a multiple of the block (16 bytes past the last row at 346 pixels wide).
    static constexpr int kScalerSlack = 64;

    TBitmap() = default;
    TBitmap(int width, int height) { SetSize(width, height); }

    // Resizes to width x height (0 x 0 empties it); every pixel becomes black.
    void SetSize(int width, int height);
    void Fill(TColor color);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Stride() const { return FStride; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }

    std::uint8_t* Bits() { return FPixels.data(); }
    const std::uint8_t* Bits() const { return FPixels.data(); }
    std::uint8_t* Row(int y) { return FPixels.data() + std::size_t(y) * FStride; }
    const std::uint8_t* Row(int y) const { return FPixels.data() + std::size_t(y) * FStride; }

    // Pixel access for tests and small drawings; coordinates must lie inside the bitmap.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

private:
    int FWidth = 0;
    int FHeight = 0;
    int FStride = 0;
    std::vector<std::uint8_t> FPixels;
};

} // namespace lumavid

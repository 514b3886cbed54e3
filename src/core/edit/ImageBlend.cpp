/*
 * Blends one bitmap into another in place. The covered area is cut to the frame first, so the
 * pixel loop needs no bounds test.
 */
#include "core/edit/ImageBlend.h"

#include <algorithm>
#include <cstdint>

namespace lumavid {

void BlendImage(TBitmap& frame, const TBitmap& image, int left, TColor transparent, int alpha,
                int top) {
    const int a = std::clamp(alpha, 0, 255);
    // The frame rows and columns the image covers, in 64 bits so that no position overflows.
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 =
        std::min<std::int64_t>(frame.Width(), std::int64_t{left} + image.Width());
    const std::int64_t y1 =
        std::min<std::int64_t>(frame.Height(), std::int64_t{top} + image.Height());
    const std::uint8_t tb = ColorBlue(transparent), tg = ColorGreen(transparent),
                       tr = ColorRed(transparent);
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint8_t* out = frame.Row(int(y)) + x0 * 3;
        // With left = -10, drawing starts at frame column 0 and reads from image column 10.
        const std::uint8_t* in = image.Row(int(y - top)) + (x0 - left) * 3;
        for (std::int64_t x = x0; x < x1; ++x, out += 3, in += 3) {
            if (in[0] == tb && in[1] == tg && in[2] == tr) continue;
            // Example: alpha 128, image 200 and frame 100 give (25600 + 12700) / 255 = 150, the
            // fraction dropped.
            for (int c = 0; c < 3; ++c)
                out[c] = std::uint8_t((a * in[c] + (255 - a) * out[c]) / 255);
        }
    }
}

} // namespace lumavid

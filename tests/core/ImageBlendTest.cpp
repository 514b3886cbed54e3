// Blending the overlay image onto a picture.

#include "core/edit/ImageBlend.h"

#include <climits>
#include <gtest/gtest.h>
#include <utility>

namespace lumavid {
namespace {

constexpr TColor White = MakeColor(255, 255, 255);
constexpr TColor Black = 0;

TBitmap Filled(int w, int h, TColor c) {
    TBitmap b(w, h);
    b.Fill(c);
    return b;
}

TEST(ImageBlend, OpacityMixesChannels) {
    const TBitmap image = Filled(2, 2, Black);
    // With black over white a channel becomes 255 - alpha, so 100 gives 155. An alpha of 300 acts
    // like 255.
    const std::pair<int, int> cases[] = {{255, 0}, {0, 255}, {100, 155}, {300, 0}};
    for (const auto& [alpha, expected] : cases) {
        TBitmap frame = Filled(4, 4, White);
        // The arguments after the image are x, the transparent colour, the opacity and then y. The
        // 2x2 image covers columns and rows 1 to 2, so both corners of the frame keep their white.
        BlendImage(frame, image, 1, MakeColor(1, 2, 3), alpha, 1);
        EXPECT_EQ(frame.Pixel(1, 1), MakeColor(expected, expected, expected)) << alpha;
        EXPECT_EQ(frame.Pixel(0, 0), White) << alpha;
        EXPECT_EQ(frame.Pixel(3, 3), White) << alpha;
    }
}

TEST(ImageBlend, TransparentColourLeavesTheFrame) {
    TBitmap image = Filled(2, 1, White);
    image.SetPixel(1, 0, MakeColor(10, 20, 30));
    TBitmap frame = Filled(3, 1, MakeColor(50, 60, 70));
    // White is the transparent colour, so the image's first pixel is skipped even at full opacity.
    BlendImage(frame, image, 0, White, 255, 0);
    EXPECT_EQ(frame.Pixel(0, 0), MakeColor(50, 60, 70));
    EXPECT_EQ(frame.Pixel(1, 0), MakeColor(10, 20, 30));
}

TEST(ImageBlend, ImageIsClippedOnEverySide) {
    const TBitmap image = Filled(40, 40, Black);
    TBitmap frame = Filled(320, 240, White);
    // Only 20 columns and 10 rows of the 40x40 image fall inside the frame.
    BlendImage(frame, image, 300, White, 255, 230);
    EXPECT_EQ(frame.Pixel(300, 230), Black);
    EXPECT_EQ(frame.Pixel(319, 239), Black);
    EXPECT_EQ(frame.Pixel(299, 239), White);

    TBitmap left = Filled(20, 20, White);
    // Columns -30 to 9 and rows -35 to 4 are covered, so (9, 4) is the last blended pixel.
    BlendImage(left, image, -30, White, 255, -35);
    EXPECT_EQ(left.Pixel(9, 4), Black);
    EXPECT_EQ(left.Pixel(10, 4), White);
    EXPECT_EQ(left.Pixel(9, 5), White);

    // The first three positions lie just past an edge. The extreme ones would overflow an int if
    // the image size were simply added to INT32_MAX.
    const std::pair<int, int> outsides[] = {
        {320, 0}, {0, 240}, {-40, 0}, {0, INT32_MIN}, {INT32_MAX, 0}};
    for (const auto& [x, y] : outsides) {
        TBitmap outside = Filled(320, 240, White);
        BlendImage(outside, image, x, White, 255, y);
        EXPECT_EQ(outside.Pixel(0, 0), White);
        EXPECT_EQ(outside.Pixel(319, 239), White);
    }
}

} // namespace
} // namespace lumavid

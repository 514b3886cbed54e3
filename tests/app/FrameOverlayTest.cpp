// The overlays drawn on output frames: blending rules, clipping at every edge, and the text on
// its white box over the image.

#include "app/FrameOverlay.h"

#include <gtest/gtest.h>
#include <memory>

namespace lumavid {
namespace {

constexpr TColor kWhite = MakeColor(255, 255, 255);
constexpr TColor kBlack = MakeColor(0, 0, 0);
constexpr TColor kRed = MakeColor(255, 0, 0);

TBitmap Filled(int width, int height, TColor color) {
    TBitmap bitmap(width, height);
    bitmap.Fill(color);
    return bitmap;
}

int CountPixels(const TBitmap& bitmap, TColor color) {
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            n += bitmap.Pixel(x, y) == color;
    return n;
}

TEST(FrameOverlayTest, OpacityBlendsEachChannel) {
    const struct {
        int Alpha;
        TColor Expected;
    } cases[] = {{255, kBlack}, {0, kWhite}, {100, MakeColor(155, 155, 155)}};
    for (const auto& c : cases) {
        TBitmap frame = Filled(8, 8, kWhite);
        TFrameOverlay::BlendImage(frame, Filled(2, 2, kBlack), 3, kWhite, c.Alpha, 4);
        EXPECT_EQ(frame.Pixel(3, 4), c.Expected) << c.Alpha;
        EXPECT_EQ(frame.Pixel(4, 5), c.Expected) << c.Alpha;
        EXPECT_EQ(frame.Pixel(5, 4), kWhite) << c.Alpha;
        EXPECT_EQ(CountPixels(frame, kWhite), 64 - (c.Alpha ? 4 : 0)) << c.Alpha;
    }
}

TEST(FrameOverlayTest, TransparentPixelsLeaveTheFrame) {
    TBitmap frame = Filled(4, 4, kBlack);
    TBitmap image = Filled(4, 4, kWhite); // white is the transparent colour
    image.SetPixel(1, 1, kRed);
    TFrameOverlay::BlendImage(frame, image, 0, kWhite, 255, 0);
    EXPECT_EQ(frame.Pixel(1, 1), kRed);
    EXPECT_EQ(CountPixels(frame, kBlack), 15);
}

TEST(FrameOverlayTest, OnlyThePartInsideTheFrameIsDrawn) {
    const struct {
        int Left, Top, Drawn;
    } cases[] = {
        {300, 0, 20 * 10},  // only the first 20 columns fit a 320-wide frame
        {0, 240, 0},        // at the frame's height: nothing
        {320, 0, 0},        // right of the last column
        {-35, -5, 5 * 5},   // clipped at the left and the top
        {-40, 0, 0},        // wholly left of the frame
        {100, 235, 40 * 5}, // the bottom rows fall outside
    };
    for (const auto& c : cases) {
        TBitmap frame = Filled(320, 240, kWhite);
        TFrameOverlay::BlendImage(frame, Filled(40, 10, kRed), c.Left, kWhite, 255, c.Top);
        EXPECT_EQ(CountPixels(frame, kRed), c.Drawn) << c.Left << "," << c.Top;
    }
}

TEST(FrameOverlayTest, TextIsDrawnOnAWhiteBoxOverTheImage) {
    TOutputCallerFields fields;
    fields.AddImgEnabled = true;
    fields.FBitmapImg = std::make_shared<TBitmap>(Filled(100, 60, kRed));
    fields.TransparentColor = kWhite;
    fields.AlphaBlendValue = 255;
    fields.AddTxetEnabled = true;
    fields.AddTxet = "Lumavid";
    fields.AddTextLeft = 10;
    fields.AddTextTop = 10;
    fields.AddTextFontDalogName = "DejaVu Sans";
    fields.AddTextFontDalogSize = 12;
    fields.AddTextFontDalogColor = kBlack;
    fields.AddTextFontDalogStyle = fsBold;

    TBitmap frame = Filled(160, 120, MakeColor(0, 0, 255));
    THookInfo info;
    info.Bitmap = &frame;
    TFrameOverlay(96).Draw(fields, info);

    EXPECT_TRUE(info.Update);
    EXPECT_FALSE(info.StopHook);
    EXPECT_EQ(frame.Pixel(5, 5), kRed);                     // image, outside the text's box
    EXPECT_EQ(frame.Pixel(150, 100), MakeColor(0, 0, 255)); // untouched frame
    EXPECT_EQ(frame.Pixel(10, 10), kWhite);                 // the box's corner
    EXPECT_GT(CountPixels(frame, kWhite), 50);              // the box, around the glyphs
    int dark = 0;                                           // the glyphs, in the text's colour
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 100; ++x)
            dark += ColorRed(frame.Pixel(x, y)) < 80 && ColorBlue(frame.Pixel(x, y)) < 80;
    EXPECT_GT(dark, 20);
}

TEST(FrameOverlayTest, AnImageThatWasNotLoadedDrawsNothing) {
    TOutputCallerFields fields;
    fields.AddImgEnabled = true; // enabled, but the builder could not read the picture
    TBitmap frame = Filled(16, 16, kBlack);
    THookInfo info;
    info.Bitmap = &frame;
    TFrameOverlay(96).Draw(fields, info);
    EXPECT_EQ(CountPixels(frame, kBlack), 256);
}

} // namespace
} // namespace lumavid

// The overlays drawn on output frames: the text on its box over the image, the box contrasting
// with the text. (The blending rules are the core's BlendImage, tested there.)

#include "app/run/FrameOverlay.h"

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

TEST(FrameOverlayTest, TextIsDrawnOnAWhiteBoxOverTheImage) {
    TOutputCallerFields fields;
    fields.AddImgEnabled = true;
    fields.FBitmapImg = std::make_shared<TBitmap>(Filled(100, 60, kRed));
    fields.TransparentColor = kWhite;
    fields.AlphaBlendValue = 255;
    fields.AddTextEnabled = true;
    fields.AddTextString = "Lumavid";
    fields.AddTextLeft = 10;
    fields.AddTextTop = 10;
    fields.AddTextFontName = "DejaVu Sans";
    fields.AddTextFontSize = 12;
    fields.AddTextFontColor = kBlack;
    fields.AddTextFontStyle = fsBold;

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

// White text (the start value) on a white box would not show: light text gets a black box.
TEST(FrameOverlayTest, LightTextIsWrittenOnADarkBox) {
    TOutputCallerFields fields;
    fields.AddTextEnabled = true;
    fields.AddTextString = "WWW";
    fields.AddTextFontName = "DejaVu Sans";
    fields.AddTextFontSize = 14;
    fields.AddTextFontColor = kWhite;
    TBitmap frame = Filled(120, 60, kRed);
    THookInfo info;
    info.Bitmap = &frame;
    TFrameOverlay(96).Draw(fields, info);
    EXPECT_EQ(frame.Pixel(0, 0), kBlack);
    EXPECT_GT(CountPixels(frame, kWhite), 20);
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

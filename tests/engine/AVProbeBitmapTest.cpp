// Pictures into the engine's bitmap and back (the conversion the probe's CopyToBitmap and the
// converter's hooks share).

#include "engine/runtime/FFmpegLoader.h"
#include "engine/picture/RGBConvert.h"

#include <gtest/gtest.h>
#include <vector>

namespace lumavid {
namespace {

// Checks the conversion between FFmpeg picture planes and the engine's bitmap in both directions.
// Each test fills planes it owns, lets a TRGBConvertContext build its bitmap from them, draws on
// that bitmap and writes it back into the same planes. SetUp loads the libraries first; when that
// fails, GoogleTest skips the test body.
class RGBConvert : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GlobalLoader().Load(ProbeLibraries)) << GlobalLoader().LastErrMsg();
    }
};

// A packed BGR picture of width x height whose pixel (x, y) is (x, y, x + y) modulo 256.
struct TBGRPicture {
    TBGRPicture(int width, int height, int linesize)
        : Bytes(std::size_t(linesize) * height), Width(width), Height(height) {
        // Planes only borrows the storage of Bytes, so a copied picture would still point at the
        // bytes of the original.
        Planes.data[0] = Bytes.data();
        Planes.linesize[0] = linesize;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(x, y, MakeColor((x + y) & 0xFF, y & 0xFF, x & 0xFF));
    }
    TColor At(int x, int y) const {
        const std::uint8_t* p = Bytes.data() + std::size_t(y) * Planes.linesize[0] + x * 3;
        return MakeColor(p[2], p[1], p[0]);
    }
    void Set(int x, int y, TColor c) {
        std::uint8_t* p = Bytes.data() + std::size_t(y) * Planes.linesize[0] + x * 3;
        p[0] = ColorBlue(c);
        p[1] = ColorGreen(c);
        p[2] = ColorRed(c);
    }
    std::vector<std::uint8_t> Bytes;
    TPicturePlanes Planes;
    int Width, Height;
};

TEST_F(RGBConvert, BGRPicturesReachTheBitmapAndBackUnchanged) {
    // Even sides with rows as long as the bitmap's are copied straight; an odd width goes through
    // the conversion buffer, and a hook's drawing must still reach the picture.
    const std::pair<int, int> sizes[] = {{160, 120}, {721, 480}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(width);
        // Rows are rounded up to a multiple of four bytes: 721 pixels take 2163 bytes and get
        // 2164, while 160 pixels take exactly 480.
        TBGRPicture picture(width, height, (width * 3 + 3) & ~3);
        TRGBConvertContext convert;
        ASSERT_TRUE(convert.ConvertToBitmap(picture.Planes, AV_PIX_FMT_BGR24, height, width));
        const TBitmap& bitmap = *convert.Bitmap();
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), height);
        // The ends of the first row and a pixel of the last one show a wrong row length or an
        // upside-down copy.
        for (const auto& [x, y] : {std::pair{0, 0}, {width - 1, 0}, {5, height - 1}})
            EXPECT_EQ(bitmap.Pixel(x, y), picture.At(x, y)) << x << "," << y;

        // The pixel held (7, 4, 3) before. Its neighbour (4, 4) must keep 4 + 4 = 8, 4 and 4 after
        // the way back.
        convert.Bitmap()->SetPixel(3, 4, MakeColor(1, 2, 3));
        ASSERT_TRUE(convert.UpdatePicture(picture.Planes, AV_PIX_FMT_BGR24, height, width));
        EXPECT_EQ(picture.At(3, 4), MakeColor(1, 2, 3));
        EXPECT_EQ(picture.At(4, 4), MakeColor(8, 4, 4));
    }
}

TEST_F(RGBConvert, YUVPicturesAreConvertedBothWays) {
    constexpr int width = 64, height = 48;
    // Luma 235 with both chroma planes at the neutral 128 is white in limited range. Each chroma
    // plane has half the width and half the height, so 768 bytes for 3072 pixels.
    std::vector<std::uint8_t> y(width * height, 235), u(width * height / 4, 128),
        v(width * height / 4, 128);
    TPicturePlanes picture;
    picture.data[0] = y.data();
    picture.data[1] = u.data();
    picture.data[2] = v.data();
    picture.linesize[0] = width;
    picture.linesize[1] = picture.linesize[2] = width / 2;
    TRGBConvertContext convert;
    ASSERT_TRUE(convert.ConvertToBitmap(picture, AV_PIX_FMT_YUV420P, height, width));
    EXPECT_GE(ColorGreen(convert.Bitmap()->Pixel(10, 10)), 250) << "studio white";

    convert.Bitmap()->Fill(MakeColor(0, 0, 0));
    ASSERT_TRUE(convert.UpdatePicture(picture, AV_PIX_FMT_YUV420P, height, width));
    // The planes point into these vectors, so the black drawn on the bitmap is read back here,
    // with 2 levels allowed for rounding.
    EXPECT_NEAR(y[10 * width + 10], 16, 2) << "studio black";
}

TEST_F(RGBConvert, UnusablePicturesAreRefused) {
    TBGRPicture picture(16, 16, 48);
    TRGBConvertContext convert;
    EXPECT_FALSE(convert.ConvertToBitmap(picture.Planes, AV_PIX_FMT_NONE, 16, 16));
    EXPECT_FALSE(convert.ConvertToBitmap(picture.Planes, AV_PIX_FMT_BGR24, 0, 16));
    // An update needs an earlier conversion that succeeded; the two refused ones above do not
    // count.
    EXPECT_FALSE(convert.UpdatePicture(picture.Planes, AV_PIX_FMT_BGR24, 16, 16))
        << "nothing was converted yet";
    convert.Reset();
    EXPECT_EQ(convert.Bitmap(), nullptr);
}

} // namespace
} // namespace lumavid

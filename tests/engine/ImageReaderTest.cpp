/*
 * Writes pictures into a temporary folder, some byte by byte and some through the media fixtures,
 * and reads them back with ReadImageFile and ReadOverlayImage. The hand-written files have known
 * pixels, so their colours are compared; for the encoded stills the checks stop at width and
 * height. Both readers then get the same bad files, where the first is expected to throw
 * FFmpegException and the second to return a null pointer. The fixture loads the converter
 * libraries before a test body runs.
 */
#include "engine/picture/ImageReader.h"

#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"
#include "support/MediaFixtures.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace lumavid {
namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Appends the lowest byte first whatever the host's byte order, as BMP headers require: value 54
// with 4 bytes gives 54, 0, 0, 0.
void PutLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// An uncompressed 24-bit BMP, rows stored bottom-up and padded to four bytes.
std::string MakeBmp(int width, int height, const std::vector<TColor>& topDownPixels) {
    // Rounds the row up to a multiple of four: 3 pixels take 9 bytes and give 12, while 64 pixels
    // take 192 and need no padding.
    const int stride = (width * 3 + 3) & ~3;
    std::string bmp = "BM";
    // The pixels follow a 14-byte file header and a 40-byte info header, hence 54. A 3 by 2
    // picture makes a file of 54 + 12 * 2 = 78 bytes.
    PutLE(bmp, 54 + stride * height, 4);
    PutLE(bmp, 0, 4);
    PutLE(bmp, 54, 4);
    PutLE(bmp, 40, 4);
    PutLE(bmp, width, 4);
    PutLE(bmp, height, 4);
    PutLE(bmp, 1, 2);
    PutLE(bmp, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLE(bmp, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const TColor c = topDownPixels[y * width + x];
            // BMP stores a pixel as blue, green, red.
            bmp += {char(ColorBlue(c)), char(ColorGreen(c)), char(ColorRed(c))};
        }
        bmp.append(stride - width * 3, '\0');
    }
    return bmp;
}

class ImageReader : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no reader runs without
        // its libraries.
        ASSERT_TRUE(GlobalLoader().Load(ConverterLibraries)) << GlobalLoader().LastErrMsg();
    }
    test::TTempFolder Folder;
};

const TColor kRed = MakeColor(255, 0, 0), kGreen = MakeColor(0, 255, 0),
             kBlue = MakeColor(0, 0, 255), kWhite = MakeColor(255, 255, 255),
             kBlack = MakeColor(0, 0, 0), kGrey = MakeColor(128, 64, 32);

TEST_F(ImageReader, HandWrittenBmpReadsPixelExact) {
    const std::vector<TColor> pixels = {kRed, kGreen, kBlue, kWhite, kBlack, kGrey};
    // Pattern characters and a wrong extension: the content decides the format.
    const std::string path = Folder.File("logo%d*[1].png");
    WriteFile(path, MakeBmp(3, 2, pixels));
    const TBitmap picture = ReadImageFile(path);
    ASSERT_EQ(picture.Width(), 3);
    ASSERT_EQ(picture.Height(), 2);
    EXPECT_EQ(picture.Stride(), 12);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(picture.Pixel(x, y), pixels[y * 3 + x]) << x << "," << y;
}

TEST_F(ImageReader, HandWrittenXpmReads) {
    const std::string path = Folder.File("two.xpm");
    // The first string gives width, height, number of colours and characters per pixel. The rows
    // then read red, blue and blue, red.
    WriteFile(path, "/* XPM */\nstatic char *two[] = {\n\"2 2 2 1\",\n\". c #FF0000\",\n"
                    "\"# c #0000FF\",\n\".#\",\n\"#.\"};\n");
    const TBitmap picture = ReadImageFile(path);
    ASSERT_EQ(picture.Width(), 2);
    ASSERT_EQ(picture.Height(), 2);
    EXPECT_EQ(picture.Pixel(0, 0), kRed);
    EXPECT_EQ(picture.Pixel(1, 0), kBlue);
    EXPECT_EQ(picture.Pixel(0, 1), kBlue);
}

TEST_F(ImageReader, EncodedStillImagesRead) {
    for (const char* name : {"still.png", "still.jpg", "still.gif", "still.tiff", "still.bmp"}) {
        const std::string path = Folder.File(name);
        test::MakeStillImage(path, 40, 30);
        const std::shared_ptr<const TBitmap> picture = ReadOverlayImage(path);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->Width(), 40) << name;
        EXPECT_EQ(picture->Height(), 30) << name;
    }
}

TEST_F(ImageReader, UnreadableFilesFail) {
    WriteFile(Folder.File("empty.png"), "");
    WriteFile(Folder.File("text.bmp"), "not a picture at all, only words\n");
    // Keeps the 54 header bytes and 6 bytes of pixels, so the header announces 64 by 64 pixels but
    // only two are present.
    WriteFile(Folder.File("cut.bmp"), MakeBmp(64, 64, std::vector<TColor>(64 * 64)).substr(0, 60));
    for (const char* name : {"missing.png", "empty.png", "text.bmp", "cut.bmp", ""}) {
        const std::string path = Folder.File(name);
        EXPECT_THROW(ReadImageFile(path), FFmpegException) << name;
        EXPECT_EQ(ReadOverlayImage(path), nullptr) << name;
    }
}

} // namespace
} // namespace lumavid

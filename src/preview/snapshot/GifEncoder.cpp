// GIF snapshots through giflib: the picture is reduced to one 256 colour palette by giflib's
// quantiser and written as a single image.

#include "preview/snapshot/ImageEncoders.h"

#include <gif_lib.h>
#include <memory>

namespace lumavid {

namespace {

struct TColorMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using TColorMap = std::unique_ptr<ColorMapObject, TColorMapFree>;

// Only runs when EncodeGif leaves early, where the first error is already being returned, so the
// one from closing is dropped.
struct TGifClose {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
using TGifFile = std::unique_ptr<GifFileType, TGifClose>;

// giflib's write callback: UserData is the byte vector given to EGifOpen, and returning the full
// size reports that everything was written.
int AppendBytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + size);
    return size;
}

TEncodedImage GifFailure(int error) {
    const char* text = GifErrorString(error);
    return {false, {}, std::string("GIF: ") + (text ? text : "unknown error")};
}

} // namespace

// Splits the picture into colour planes, has giflib choose a palette and an index per pixel, then
// writes header, lines and trailer in that order. Any failing step returns an error without bytes.
TEncodedImage EncodeGif(const TBitmap& picture) {
    const int width = picture.Width();
    const int height = picture.Height();
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            // Rows hold blue, green, red: pixel 2 of a row is bytes 6, 7 and 8.
            blue[i] = row[3 * x];
            green[i] = row[3 * x + 1];
            red[i] = row[3 * x + 2];
        }
    }
    // giflib accepts only powers of two as the map size; the null leaves the colours for the
    // quantiser to fill.
    TColorMap map(GifMakeMapObject(256, nullptr));
    if (!map) return GifFailure(E_GIF_ERR_NOT_ENOUGH_MEM);
    int colours = 256;
    if (GifQuantizeBuffer(width, height, &colours, red.data(), green.data(), blue.data(),
                          indices.data(), map->Colors) != GIF_OK)
        return GifFailure(E_GIF_ERR_NOT_ENOUGH_MEM);

    // Declared before gif so that it is destroyed after it: closing the file on an early return
    // can still append to Bytes.
    TEncodedImage result;
    int error = 0;
    TGifFile gif(EGifOpen(&result.Bytes, AppendBytes, &error));
    if (!gif) return GifFailure(error);
    // The palette goes into the screen descriptor; the image passes null for its own and so uses
    // that one.
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, map.get()) != GIF_OK ||
        EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) != GIF_OK)
        return GifFailure(gif->Error);
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif.get(), indices.data() + size_t(y) * size_t(width), width) != GIF_OK)
            return GifFailure(gif->Error);
    // Released first, so that TGifClose does not close the file a second time. Closing writes the
    // trailer, so its result decides whether the GIF is complete.
    GifFileType* open = gif.release();
    if (EGifCloseFile(open, &error) != GIF_OK) return GifFailure(error);
    result.Ok = true;
    return result;
}

} // namespace lumavid

#pragma once

// Decoded pictures into the engine's 24-bit bitmap, and (for hooks that draw on the bitmap) back.

#include "engine/picture/Bitmap.h"
#include "engine/picture/PicturePlanes.h"
#include "engine/runtime/AVResources.h"
#include "engine/runtime/EntryPoints.h"

#include <memory>

namespace lumavid {

// Grows buffer to at least size bytes (contents are not kept); false when memory runs out.
bool GrowAVBuffer(TAVBufferPtr& buffer, int& bufferSize, int size);

// The conversion of pictures into a 24-bit BGR bitmap, with its cached scalers and buffer. Owned
// by one user (the probe, or a converter for its custom hook or its previews) and used from one
// thread at a time. The libraries avUtil and swScale must be bound while it holds anything.
class TRGBConvertContext {
public:
    TRGBConvertContext() = default;
    TRGBConvertContext(const TRGBConvertContext&) = delete;
    TRGBConvertContext& operator=(const TRGBConvertContext&) = delete;

    // Fills Bitmap (created on first use) with the height x width picture of pixFmt. Pictures
    // already in RGBPixFmt with even sides and rows as long as the bitmap's are copied straight;
    // others go through RGBBuf with a cached bicubic scaler. False when no scaler can be made for
    // the format or the size is out of range; Bitmap then holds no picture.
    bool ConvertToBitmap(const TPicturePlanes& picture, AVPixelFormat pixFmt, int height,
                         int width);
    // Fills target (sized targetWidth x targetHeight) straight from the height x width picture of
    // pixFmt, through the same cached scaler, without Bitmap or RGBBuf. False when no scaler can
    // be made for the format or a size is out of range.
    bool ConvertInto(const TPicturePlanes& picture, AVPixelFormat pixFmt, int height, int width,
                     TBitmap& target, int targetWidth, int targetHeight);
    // After a hook drew on Bitmap: copies its rows back into the picture last given to
    // ConvertToBitmap (same format and size), converting out of RGBPixFmt when that picture went
    // through RGBBuf. False when no scaler can be made; the picture is then unchanged.
    bool UpdatePicture(const TPicturePlanes& picture, AVPixelFormat pixFmt, int height, int width);
    // Frees bitmap, buffer and scalers (ResetRGBContext).
    void Reset();

    TBitmap* Bitmap() const { return FBitmap.get(); }

    static constexpr AVPixelFormat RGBPixFmt = AV_PIX_FMT_BGR24;
    static constexpr int BMPPixFmt = 24; // bits per pixel of the bitmap

private:
    bool NeedsConversion(const TPicturePlanes& picture, AVPixelFormat pixFmt, int height,
                         int width) const;

    std::unique_ptr<TBitmap> FBitmap;
    TAVBufferPtr FRGBBuf;
    int FRGBBufSize = 0;
    TPicturePlanes FRGBPicture;
    // Where the bitmap's rows came from (RGBPictureRef): nothing yet or since a failed conversion,
    // the source picture itself, or RGBPicture.
    enum class TRowSource { None, Source, RGBPicture };
    TRowSource FRowSource = TRowSource::None;
    TSwsContextPtr FToRGB;
    TSwsContextPtr FFromRGB;
};

} // namespace lumavid

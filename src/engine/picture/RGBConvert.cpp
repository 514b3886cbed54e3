/*
 * Moves pictures between the libraries' pixel formats and the engine's 24-bit bitmap.
 * ConvertToBitmap either copies rows straight or scales them into a packed intermediate buffer
 * first, and records which way it took in FRowSource. UpdatePicture depends on that record to send
 * edited rows back the same way, so it works only after a successful ConvertToBitmap of the same
 * size. ConvertInto bypasses the bitmap and the buffer but shares the FToRGB scaler.
 */
#include "engine/picture/RGBConvert.h"

#include <algorithm>
#include <cstring>

namespace lumavid {

namespace {

// Part of what sws_getCachedContext compares to decide whether a cached scaler still fits, so both
// users of FToRGB pass the same value.
constexpr int kScalerFlags = SWS_BICUBIC;

// Copies height rows of rowBytes each between two row layouts.
void CopyRows(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride,
              int rowBytes, int height) {
    // Offsets are computed in size_t, so a tall picture with long rows does not overflow int.
    // Bytes beyond rowBytes in a destination row keep their old content.
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + std::size_t(y) * dstStride, src + std::size_t(y) * srcStride, rowBytes);
}

// Takes height before width, as the conversion methods do but SetSize does not; both are ints, so
// the compiler will not notice a swap.
bool SizeInRange(int height, int width) {
    return width > 0 && height > 0 && width <= TBitmap::kMaxSide && height <= TBitmap::kMaxSide;
}

} // namespace

// A buffer that is large enough is kept, so a run of equal pictures allocates once. When the
// allocation fails the old buffer is gone too and bufferSize is 0, which keeps the pair
// consistent.
bool GrowAVBuffer(TAVBufferPtr& buffer, int& bufferSize, int size) {
    if (size <= bufferSize && buffer) return true;
    buffer.reset(static_cast<std::uint8_t*>(FF.av_malloc(std::size_t(size))));
    bufferSize = buffer ? size : 0;
    return buffer != nullptr;
}

// Compares against the bitmap's stride, so FBitmap must exist and have its final size before this
// is called.
bool TRGBConvertContext::NeedsConversion(const TPicturePlanes& picture, AVPixelFormat pixFmt,
                                         int height, int width) const {
    return pixFmt != RGBPixFmt || width % 2 != 0 || height % 2 != 0 ||
           FBitmap->Stride() != picture.linesize[0];
}

bool TRGBConvertContext::ConvertToBitmap(const TPicturePlanes& picture, AVPixelFormat pixFmt,
                                         int height, int width) {
    if (!SizeInRange(height, width)) return false;
    if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
    if (FBitmap->Width() != width || FBitmap->Height() != height) FBitmap->SetSize(width, height);

    // rows names the planes the bitmap is filled from: the caller's picture, or FRGBPicture once
    // the scaler has run.
    const TPicturePlanes* rows = &picture;
    // Cleared before anything below can fail, so that UpdatePicture refuses to work from a
    // half-finished conversion.
    FRowSource = TRowSource::None;
    const bool convert = NeedsConversion(picture, pixFmt, height, width);
    if (convert) {
        // The scaler aborts the process on formats it cannot read: ask first.
        if (FF.sws_isSupportedInput(pixFmt) <= 0) return false;
        // Alignment 1 packs the rows without padding: a picture 5 wide and 3 high has rows of 15
        // bytes and needs 45, plus kScalerSlack.
        const int size = FF.av_image_get_buffer_size(RGBPixFmt, width, height, 1);
        if (size < 0 || !GrowAVBuffer(FRGBBuf, FRGBBufSize, size + TBitmap::kScalerSlack))
            return false;
        FF.av_image_fill_arrays(FRGBPicture.data, FRGBPicture.linesize, FRGBBuf.get(), RGBPixFmt,
                                width, height, 1);
        // sws_getCachedContext takes over the context it is given and either returns it or frees
        // it for a new one. Hence release() before reset(): keeping ownership here would free it
        // twice.
        FToRGB.reset(FF.sws_getCachedContext(FToRGB.release(), width, height, pixFmt, width, height,
                                             RGBPixFmt, kScalerFlags, nullptr, nullptr, nullptr));
        if (!FToRGB) return false;
        FF.sws_scale(FToRGB.get(), picture.data, picture.linesize, 0, height, FRGBPicture.data,
                     FRGBPicture.linesize);
        rows = &FRGBPicture;
    }
    // The bitmap's stride may differ from the source's, so only the pixel bytes are copied, and
    // never more than a source row holds.
    const int rowBytes = std::min(width * 3, rows->linesize[0]);
    CopyRows(FBitmap->Bits(), FBitmap->Stride(), rows->data[0], rows->linesize[0], rowBytes,
             height);
    FRowSource = convert ? TRowSource::RGBPicture : TRowSource::Source;
    return true;
}

bool TRGBConvertContext::ConvertInto(const TPicturePlanes& picture, AVPixelFormat pixFmt,
                                     int height, int width, TBitmap& target, int targetWidth,
                                     int targetHeight) {
    if (!SizeInRange(height, width) || !SizeInRange(targetHeight, targetWidth)) return false;
    // Asked before the target is resized, so an unreadable format leaves the target as it was.
    if (pixFmt != RGBPixFmt && FF.sws_isSupportedInput(pixFmt) <= 0) return false;
    if (target.Width() != targetWidth || target.Height() != targetHeight)
        target.SetSize(targetWidth, targetHeight);
    // Unlike ConvertToBitmap, odd sides and differing strides are copied directly here, since no
    // way back has to be remembered.
    if (pixFmt == RGBPixFmt && targetWidth == width && targetHeight == height) {
        CopyRows(target.Bits(), target.Stride(), picture.data[0], picture.linesize[0],
                 std::min(width * 3, picture.linesize[0]), height);
        return true;
    }
    FToRGB.reset(FF.sws_getCachedContext(FToRGB.release(), width, height, pixFmt, targetWidth,
                                         targetHeight, RGBPixFmt, kScalerFlags, nullptr, nullptr,
                                         nullptr));
    if (!FToRGB) return false;
    std::uint8_t* rows[4] = {target.Bits()};
    const int strides[4] = {target.Stride()};
    // Success means the scaler delivered every target row.
    return FF.sws_scale(FToRGB.get(), picture.data, picture.linesize, 0, height, rows, strides) ==
           targetHeight;
}

bool TRGBConvertContext::UpdatePicture(const TPicturePlanes& picture, AVPixelFormat pixFmt,
                                       int height, int width) {
    // A row source other than None implies that FBitmap exists, so the size tests may dereference
    // it.
    if (FRowSource == TRowSource::None || FBitmap->Width() != width || FBitmap->Height() != height)
        return false;
    if (FRowSource == TRowSource::Source) {
        CopyRows(picture.data[0], picture.linesize[0], FBitmap->Bits(), FBitmap->Stride(),
                 width * 3, height);
        return true;
    }
    // Also when pixFmt is RGBPixFmt itself (odd sides): the rows live in RGBBuf, not in picture.
    if (FF.sws_isSupportedOutput(pixFmt) <= 0) return false;
    // Made before the bitmap's rows are copied, so a failure leaves both the buffer and the
    // caller's picture untouched.
    FFromRGB.reset(FF.sws_getCachedContext(FFromRGB.release(), width, height, RGBPixFmt, width,
                                           height, pixFmt, kScalerFlags, nullptr, nullptr,
                                           nullptr));
    if (!FFromRGB) return false;
    // The edited rows replace those in FRGBBuf, which then serves as the scaler's input in the way
    // back to the caller's planes.
    CopyRows(FRGBPicture.data[0], FRGBPicture.linesize[0], FBitmap->Bits(), FBitmap->Stride(),
             width * 3, height);
    FF.sws_scale(FFromRGB.get(), FRGBPicture.data, FRGBPicture.linesize, 0, height, picture.data,
                 picture.linesize);
    return true;
}

// FRGBPicture points into FRGBBuf, so the two are cleared together. With the row source at None,
// UpdatePicture returns false until the next successful ConvertToBitmap.
void TRGBConvertContext::Reset() {
    FBitmap.reset();
    FRGBBuf.reset();
    FRGBBufSize = 0;
    FRGBPicture = {};
    FRowSource = TRowSource::None;
    FToRGB.reset();
    FFromRGB.reset();
}

} // namespace lumavid

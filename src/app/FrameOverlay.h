#pragma once

// The overlays a job may put onto every video frame of its output: an image blended in at a
// position with a transparent colour and an opacity, and one line of text in a chosen font on a
// white box. Coordinates are pixels of the decoded input picture, so the overlays scale with the
// picture when the output size differs.

#include "engine/component/FFEvents.h"
#include "engine/options/OptionRecords.h"

namespace lumavid {

class TFrameOverlay {
public:
    // dotsPerInch: the display's logical density, which turns the text's size in points into
    // pixels (points x dpi / 72). Read it on the UI thread and hand it in.
    explicit TFrameOverlay(double dotsPerInch) : FDotsPerInch(dotsPerInch) {}

    // The custom hook (QorvFFmpegCustomHook): draws the image, then the text over it, onto the
    // frame's bitmap as the task's output record says, and leaves Update and StopHook as they
    // are so the frame is replaced and the hook goes on. Conversion thread; touches only the
    // bitmap and reads only the record. An enabled image that was never loaded draws nothing.
    void Draw(const TOutputCallerFields& fields, THookInfo& info) const;

    // Writes the text at (left, top) on a white box of the text's width and height.
    void DrawText(TBitmap& frame, const TOutputCallerFields& fields) const;

    // Blends image onto frame with its top-left corner at (left, top): each image pixel that
    // differs from transparent in any of red, green, blue sets every channel of the frame pixel
    // to (alpha x image + (255 - alpha) x frame) div 255. Whatever falls outside the frame,
    // including left of or above it for negative positions, is not drawn.
    static void BlendImage(TBitmap& frame, const TBitmap& image, int left, TColor transparent,
                           int alpha, int top);

private:
    double FDotsPerInch;
};

} // namespace lumavid

#pragma once

// Blending the overlay image of a job onto a video picture (the custom frame hook and the edit
// dialog's preview draw the same way).

#include "engine/picture/Bitmap.h"

namespace lumavid {

// Draws image onto frame with its top-left corner at (left, top): every image pixel that differs
// from transparent in at least one channel becomes (alpha x image + (255 - alpha) x frame) div 255
// in each channel; alpha is limited to 0 .. 255. The parts of the image outside the frame, on any
// side, are not drawn.
void BlendImage(TBitmap& frame, const TBitmap& image, int left, TColor transparent, int alpha,
                int top);

} // namespace lumavid

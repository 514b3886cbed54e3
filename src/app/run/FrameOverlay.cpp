/*
 * Paints a job's overlays onto a hooked video frame, skipping frames without a bitmap.
 */
#include "app/run/FrameOverlay.h"

#include "app/run/OverlayPainter.h"

namespace lumavid {

void TFrameOverlay::Draw(const TOutputCallerFields& fields, THookInfo& info) const {
    if (info.Bitmap) PaintFrameOverlay(*info.Bitmap, fields, FDotsPerInch);
}

} // namespace lumavid

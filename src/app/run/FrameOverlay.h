#pragma once

// The overlays a job may put onto every video frame of its output: an image blended in at a
// position with a transparent colour and an opacity, and one line of text in a chosen font on a
// box of its own size. Coordinates are pixels of the decoded input picture (the option builder
// has moved them by what the crop cuts off), so the overlays scale with the picture when the
// output size differs. The edit dialog's preview draws them the same way (PaintFrameOverlay).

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

private:
    double FDotsPerInch;
};

} // namespace lumavid

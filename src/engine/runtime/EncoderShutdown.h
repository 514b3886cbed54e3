#pragma once

// Closing encoders whose library cannot shut down before it took a picture.

#include "engine/runtime/EntryPoints.h"

namespace lumavid {

// Whether ctx is a video encoder that has not been sent a picture yet: draining it can give
// nothing (and the SVT AV1 library waits forever for output there).
bool VideoEncoderIsIdle(const AVCodecContext* ctx);

// The SVT AV1 library hangs when an encoder that never took a picture is closed (a run stopped or
// failed before its first picture). Such an opened encoder is sent one blank picture, whose output
// is never fetched, so that closing it returns; every other context is left as it is. Call right
// before closing or freeing ctx.
void PrepareEncoderClose(AVCodecContext* ctx);

} // namespace lumavid

#pragma once

// A short coded stretch of an input set beside its source: its SSIM over every picture, and the
// picture at one time from both, the source scaled to the coded size.

#include "engine/picture/Bitmap.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumavid {

struct TStretchComparison {
    double Score = 0; // the mean SSIM of the coded pictures
    int Pictures = 0;
    std::int64_t ShownAt = 0; // µs from the source stream's start: the time of the pictures
    TBitmap Source, Coded;    // of the same size, the coded picture's
};

// Compares the first video stream of the file coded, which starts at sourceFrom µs (from the
// source stream's start) of the first video stream of the file source, with that source, and
// takes the pictures shown at at (µs, same origin). Raises FFmpegException with the reason when a
// file cannot be read or holds no picture to compare. Stops early when stopped says so; what it
// holds then is of no use.
TStretchComparison CompareStretch(const std::string& coded, const std::string& source,
                                  std::int64_t sourceFrom, std::int64_t at,
                                  const std::function<bool()>& stopped);

} // namespace lumavid

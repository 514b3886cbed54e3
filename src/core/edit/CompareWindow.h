#pragma once

// The arithmetic of "Compare" in the edit dialog: which stretch of the input is encoded around
// the shown picture, and what its size says of the whole output.

#include <cstdint>

namespace lumavid {

// A stretch of the input, µs on the preview's time line.
struct TCompareWindow {
    std::int64_t Start = 0;
    std::int64_t Length = 0;

    bool operator==(const TCompareWindow&) const = default;
};

// Half of the stretch a compare encodes: a second either side of the shown picture.
inline constexpr std::int64_t kCompareHalfWindow = 1000000;

// The stretch from at - half to at + half, moved inside the input's duration (µs) so that it
// keeps its length where the input is long enough, else the whole input; from at on when the
// duration is unknown (0 or less).
TCompareWindow CompareWindowAround(std::int64_t at, std::int64_t duration,
                                   std::int64_t half = kCompareHalfWindow);

// How long the output of a job runs: its clip when one is set (end after start, end above 0),
// else the input's duration; 0 when neither is known.
std::int64_t OutputDurationOf(std::int64_t inputDuration, bool clipOn, std::int64_t clipStart,
                              std::int64_t clipEnd);

// The output's size foreseen from the bytes the window's encode took, in proportion to the
// output's duration; -1 when either duration is unknown.
std::int64_t EstimatedOutputBytes(std::int64_t windowBytes, std::int64_t windowLength,
                                  std::int64_t outputDuration);

// A target size (bytes) of the whole output, shared out to the window as its part of the
// duration; 0 (no target) stays 0.
std::int64_t WindowShareOfTarget(std::int64_t targetBytes, std::int64_t windowLength,
                                 std::int64_t outputDuration);

} // namespace lumavid

/*
 * Pure arithmetic in microseconds and bytes that places the compare window and scales sizes
 * between it and the whole output.
 */
#include "core/edit/CompareWindow.h"

#include <algorithm>
#include <cmath>

namespace lumavid {

TCompareWindow CompareWindowAround(std::int64_t at, std::int64_t duration, std::int64_t half) {
    const std::int64_t length = 2 * half;
    if (duration <= 0) return {std::max<std::int64_t>(at, 0), length};
    if (duration <= length) return {0, duration};
    // With a half of 1 s and an input of 60 s, at = 0.3 s gives a start of 0 and at = 59.8 s a
    // start of 58 s. The tests above guarantee duration > length, so clamp's bounds are in order.
    const std::int64_t start = std::clamp<std::int64_t>(at - half, 0, duration - length);
    return {start, length};
}

std::int64_t OutputDurationOf(std::int64_t inputDuration, bool clipOn, std::int64_t clipStart,
                              std::int64_t clipEnd) {
    // A negative start counts as 0; an invalid clip is ignored.
    if (clipOn && clipEnd > 0 && clipStart < clipEnd)
        return clipEnd - std::max<std::int64_t>(clipStart, 0);
    return std::max<std::int64_t>(inputDuration, 0);
}

std::int64_t EstimatedOutputBytes(std::int64_t windowBytes, std::int64_t windowLength,
                                  std::int64_t outputDuration) {
    if (windowLength <= 0 || outputDuration <= 0 || windowBytes < 0) return -1;
    // 500000 bytes for 2 s foresee 15000000 for 60 s. Doubles keep the product from overflowing 64
    // bits.
    return std::llround(double(windowBytes) * double(outputDuration) / double(windowLength));
}

std::int64_t WindowShareOfTarget(std::int64_t targetBytes, std::int64_t windowLength,
                                 std::int64_t outputDuration) {
    if (targetBytes <= 0) return 0;
    if (windowLength <= 0 || outputDuration <= windowLength) return targetBytes;
    // At least 1, because a share rounded to 0 would mean no target.
    return std::max<std::int64_t>(
        std::llround(double(targetBytes) * double(windowLength) / double(outputDuration)), 1);
}

} // namespace lumavid

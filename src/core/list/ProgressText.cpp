#include "core/list/ProgressText.h"

#include "core/list/TimeText.h"
#include "engine/options/SizeTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumavid {

namespace {

// Remaining seconds beyond this cannot be shown meaningfully (and would overflow the conversion).
constexpr double kMaxSeconds = 1e15;

} // namespace

std::string ProgressPercentText(std::int64_t current, std::int64_t total) {
    if (total <= 0) return "---";
    // In floating point: current * 100 could overflow for absurd durations. An output may run a
    // frame past the probed duration; a job never shows more than done.
    const double percent = std::trunc(double(current) * 100.0 / double(total));
    return std::to_string(std::int64_t(std::clamp(percent, 0.0, 100.0)));
}

std::string ElapsedRemainingStr(std::int64_t total, std::int64_t current, std::int64_t count) {
    if (current == 0) return "00:00/00:00";
    const double remaining =
        std::nearbyint(double(total) / double(current) * double(count) - double(count));
    if (!std::isfinite(remaining) || std::fabs(remaining) > kMaxSeconds) return "00:00/00:00";
    return SecondsToTimeStr(count) + "/" + SecondsToTimeStr(std::int64_t(remaining));
}

std::string MegabytesText(double bytes, const char* suffix) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s", bytes / 1024.0 / 1024.0, suffix);
    return text;
}

std::string SizeWithTargetText(const std::string& size, std::int64_t target) {
    return target > 0 ? size + ", target " + SizeText(target) : size;
}

std::string TargetReachedText(std::int64_t bytes, std::int64_t target) {
    char share[32];
    std::snprintf(share, sizeof share, "%.1f %%", 100.0 * double(bytes) / double(target));
    return SizeText(bytes) + ", " + share + " of the " + SizeText(target) + " target";
}

} // namespace lumavid

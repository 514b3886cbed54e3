#pragma once

#include <cstdint>
#include <string>

namespace lumavid {

// The figures a front end shows for a running conversion, from the engine's progress report.
// Durations are microseconds, sizes bytes.

// current * 100 div total as a whole number when total is above 0, else "---".
std::string ProgressPercentText(std::int64_t current, std::int64_t total);

// Elapsed and remaining time: one progress report counts as one second, so count reports give the
// elapsed part SecondsToTimeStr(count); the remaining part is total / current * count - count,
// rounded to the nearest second (ties to even). "00:00/00:00" when current is 0 or the figure
// cannot be computed.
std::string ElapsedRemainingStr(std::int64_t total, std::int64_t current, std::int64_t count);

// bytes / 1024 / 1024 with two decimals and the decimal separator of the numeric locale in force,
// followed by suffix: "12.34MB", or "12.34MB(E)" for an estimate.
std::string MegabytesText(double bytes, const char* suffix = "MB");

// The size figure of a job with a target size (bytes; 0: none): size, then the target in decimal
// units, "3.10MB, target 5.00 MB".
std::string SizeWithTargetText(const std::string& size, std::int64_t target);
// What a finished job with a target size reached: "4.81 MB, 96.2 % of the 5.00 MB target".
std::string TargetReachedText(std::int64_t bytes, std::int64_t target);

} // namespace lumavid

#include "engine/options/SizeTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumavid {

namespace {

// The container's share: a fixed part for headers and a part that grows with the packets.
constexpr std::int64_t kFixedAllowance = 4096;
constexpr double kProportionalAllowance = 0.01;
// Below this video bit rate no encoder makes a picture: the audio leaves no room.
constexpr std::int64_t kLeastVideoBitRate = 16000;
// A lowered rate is at least this much lower, so that each encode again gets smaller; a change
// goes no further than these factors, whatever an encoder that ignored its rate wrote.
constexpr double kLeastLowering = 0.97;
constexpr double kLeastFactor = 0.1;
constexpr double kGreatestFactor = 3;

} // namespace

std::int64_t ContainerAllowance(std::int64_t targetBytes) {
    return kFixedAllowance + std::llround(double(targetBytes) * kProportionalAllowance);
}

std::int64_t AudioBytes(const TSizeBudget& budget) {
    return std::llround(double(budget.AudioBitRate) * budget.Seconds / 8);
}

std::optional<std::int64_t> VideoBitRateFor(const TSizeBudget& budget) {
    if (budget.Seconds <= 0 || budget.TargetBytes <= 0) return std::nullopt;
    const double videoBytes = double(budget.TargetBytes) * kSizeTargetAim -
                              double(AudioBytes(budget)) -
                              double(ContainerAllowance(budget.TargetBytes));
    const auto rate = std::llround(videoBytes * 8 / budget.Seconds);
    if (rate < kLeastVideoBitRate) return std::nullopt;
    return rate;
}

std::int64_t AdjustedVideoBitRate(const TSizeBudget& budget, std::int64_t rate,
                                  std::int64_t fileBytes, std::int64_t videoBytes) {
    const double others = double(fileBytes - videoBytes);
    const double wanted = double(budget.TargetBytes) * kSizeTargetAim - others;
    double factor = videoBytes > 0 ? wanted / double(videoBytes) : kGreatestFactor;
    factor = std::clamp(factor, kLeastFactor, kGreatestFactor);
    if (fileBytes > budget.TargetBytes) factor = std::min(factor, kLeastLowering);
    return std::llround(double(rate) * factor);
}

std::string SizeTargetProblem(const TSizeBudget& budget) {
    if (budget.Seconds <= 0) return "the duration is unknown, so no bit rate fits a target size";
    if (VideoBitRateFor(budget)) return {};
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", budget.Seconds);
    return "the audio alone (" + std::to_string(budget.AudioBitRate / 1000) + " kbit/s for " +
           seconds + ": " + SizeText(AudioBytes(budget)) + ") does not fit in the target size of " +
           SizeText(budget.TargetBytes);
}

std::string SizeText(std::int64_t bytes) {
    char text[32];
    if (bytes >= 1000000)
        std::snprintf(text, sizeof text, "%.2f MB", double(bytes) / 1e6);
    else if (bytes >= 1000)
        std::snprintf(text, sizeof text, "%.1f kB", double(bytes) / 1e3);
    else
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    return text;
}

// Not mpeg4: when its second pass cannot reach the rate, its set-up fails and the libraries'
// clean-up after that failure frees its rate equation twice, which ends the process. One pass
// at the rate, measured and corrected, serves it as it serves the encoders without passes.
bool RunsTwoPasses(const std::string& encoderName) {
    for (const char* name : {"libx264", "libx265", "libvpx", "libvpx-vp9"})
        if (encoderName == name) return true;
    return false;
}

} // namespace lumavid

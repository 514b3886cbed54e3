#include "engine/loudness/LoudnessGain.h"

#include "engine/runtime/FFUtils.h"

#include <cmath>

namespace lumavid {

namespace {

// The limiter works on sample peaks; peaks between the samples of the limited signal rise a little
// above them, so it holds the samples this far under the true-peak ceiling.
constexpr double kInterSampleMarginDb = 1.0;

} // namespace

std::optional<TLoudnessGain> PlanLoudnessGain(const TLoudnessMeasure& measured, double targetLufs) {
    if (!std::isfinite(measured.Integrated) || measured.Integrated < kSilentLoudness)
        return std::nullopt;
    TLoudnessGain gain;
    gain.GainDb = targetLufs - measured.Integrated;
    // An unreadable peak (NaN) is limited to be safe.
    gain.Limit = !(measured.TruePeak + gain.GainDb <= kLoudnessTruePeakCeiling);
    return gain;
}

std::string LoudnessFilterChain(const TLoudnessGain& gain) {
    std::string chain = FormatStr("volume=volume=%.3fdB:precision=double", gain.GainDb);
    if (gain.Limit) {
        const double limit =
            std::pow(10.0, (kLoudnessTruePeakCeiling - kInterSampleMarginDb) / 20.0);
        // level=0: the limiter only holds the peaks down and makes nothing louder.
        chain += FormatStr(",alimiter=limit=%.6f:attack=5:release=50:level=0", limit);
    }
    return chain;
}

} // namespace lumavid

#pragma once

// Loudness normalisation in two passes: the first measures a stream's integrated loudness and true
// peak (LoudnessMeter), the second applies one linear gain that brings the integrated loudness to
// the target, limited only when that gain would lift the true peak over the ceiling.

#include <optional>
#include <string>

namespace lumavid {

// The highest true peak a normalised stream may reach, dBTP.
inline constexpr double kLoudnessTruePeakCeiling = -1.5;
// Below this integrated loudness (LUFS) a stream counts as silent and keeps its level.
inline constexpr double kSilentLoudness = -70.0;

// A stream's loudness as the first pass measured it.
struct TLoudnessMeasure {
    double Integrated; // LUFS; -inf for digital silence
    double TruePeak;   // dBTP; -inf for digital silence
};

// What the second pass applies.
struct TLoudnessGain {
    double GainDb = 0;
    bool Limit = false; // a limiter keeps the gained peaks under kLoudnessTruePeakCeiling

    bool operator==(const TLoudnessGain&) const = default;
};

// The gain that brings measured to targetLufs; none for a silent stream.
std::optional<TLoudnessGain> PlanLoudnessGain(const TLoudnessMeasure& measured, double targetLufs);

// The audio filter chain of the gain: the volume filter and, when limited, a limiter.
std::string LoudnessFilterChain(const TLoudnessGain& gain);

} // namespace lumavid

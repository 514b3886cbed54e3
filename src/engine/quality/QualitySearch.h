#pragma once

// The search for the constant-quality setting that meets a quality target: where the samples of a
// file lie, which setting to try next from the trials so far, and the setting chosen from them.
// Pure arithmetic: the trials themselves are encoded and scored by QualityTrials.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumavid {

// An encoder's constant-quality setting: its option, the values it takes and where a search
// starts. Lower values give better pictures.
struct TQualityScale {
    const char* Encoder; // the encoder's name in the libraries
    const char* Option;  // its private option
    double Lowest, Highest;
    double Start;     // the first trial
    double Step;      // the distance over which the distortion left (1 - SSIM) about doubles
    bool Whole;       // the option takes whole numbers only
    bool ZeroBitRate; // the encoder codes to the setting only with no bit rate asked for
};

// The scale of the encoder of that name; null when it has no constant-quality mode.
const TQualityScale* QualityScaleOf(const std::string& encoderName);
// The encoders that have one, for messages: "libx264, libx265, ...".
std::string QualityEncoderNames();

// At most this many trials are encoded.
inline constexpr int kMaxQualityTrials = 5;
// From this many trials on, two on either side of the target at most kSettlingBracket steps of
// the scale apart settle the search: the setting is interpolated between them.
inline constexpr int kSettlingTrials = 3;
inline constexpr double kSettlingBracket = 2.5;
// A trial this close to the target settles the search.
inline constexpr double kQualitySettleTolerance = 0.001;

// A stretch of the input to encode in each trial, µs from where the conversion starts.
struct TSampleWindow {
    std::int64_t Start = 0;
    std::int64_t Length = 0;

    bool operator==(const TSampleWindow&) const = default;
};

// Up to five samples of at most four seconds spread evenly over a conversion of duration µs, so
// many that the expected trials take a tenth of the time of encoding the whole; a short one is
// sampled whole, one of unknown duration (non-positive) from its start.
std::vector<TSampleWindow> PlanSampleWindows(std::int64_t duration);

// One encoded trial: its setting and what it gave, per second of the samples.
struct TTrialPoint {
    double Setting = 0;
    double Score = 0;
    double BytesPerSecond = 0;
    double EncodeSecondsPerSecond = 0; // encoding time per second of picture
};

// The setting of the next trial; none when the trials so far settle it (one met the target
// closely, the target lies between neighbouring settings or, after kSettlingTrials, between
// settings close enough, the scale's end is reached, or kMaxQualityTrials were encoded).
std::optional<double> NextTrialSetting(const std::vector<TTrialPoint>& trials, double target,
                                       const TQualityScale& scale);

// The setting chosen from the trials (at least one), with its figures interpolated between the
// trials on either side of the target: the setting of the target's score when they bracket it;
// else the trial nearest to it.
TTrialPoint ChooseQualitySetting(const std::vector<TTrialPoint>& trials, double target,
                                 const TQualityScale& scale);

} // namespace lumavid

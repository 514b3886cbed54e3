#include "engine/quality/QualitySearch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumavid {

namespace {

constexpr std::int64_t kSecond = 1000000;
// A conversion this short is sampled whole.
constexpr std::int64_t kShortDuration = 10 * kSecond;
constexpr int kMaxSamples = 5;
constexpr std::int64_t kLongestSample = 4 * kSecond;
constexpr std::int64_t kShortestSample = 1 * kSecond;
// A sample is given at least this long before another is added.
constexpr std::int64_t kSampleShare = 2 * kSecond;
// The share of the whole encode the search may take, and the trials it usually needs.
constexpr double kSearchShare = 0.10;
constexpr int kExpectedTrials = 3;
// A trial goes at most this many steps past the last one when it extrapolates.
constexpr double kMaxStepsOut = 3;
// The smallest distance between two trials of a scale that takes fractions.
constexpr double kFinestStep = 0.5;

const std::array<TQualityScale, 5> kScales{{
    {"libx264", "crf", 0, 51, 23, 6, false, true},
    {"libx264rgb", "crf", 0, 51, 23, 6, false, true},
    {"libx265", "crf", 0, 51, 28, 6, false, true},
    {"libvpx-vp9", "crf", 0, 63, 33, 8, true, true},
    {"libsvtav1", "crf", 1, 63, 35, 8, true, true},
}};

double Interpolate(double x0, double y0, double x1, double y1, double x) {
    return x1 == x0 ? y0 : y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

// Scores below 1 (SSIM) come closer to 1 by about a constant factor per step of the setting:
// -log(1 - score) falls about linearly with it, and is what is interpolated. Other scores (PSNR,
// in dB) fall linearly as they are.
double Linear(double score, double target) {
    return target < 1 ? -std::log(std::max(1 - score, 1e-9)) : score;
}

double Rounded(double setting, const TQualityScale& scale) {
    const double value = scale.Whole ? std::round(setting) : std::round(setting * 10) / 10;
    return std::clamp(value, scale.Lowest, scale.Highest);
}

// The trials on either side of the target: the one of the highest setting that meets it and the
// one of the lowest setting that does not.
struct TBracket {
    const TTrialPoint* Meets = nullptr;
    const TTrialPoint* Misses = nullptr;
};

TBracket BracketOf(const std::vector<TTrialPoint>& trials, double target) {
    TBracket bracket;
    for (const TTrialPoint& trial : trials) {
        if (trial.Score >= target) {
            if (!bracket.Meets || trial.Setting > bracket.Meets->Setting) bracket.Meets = &trial;
        } else if (!bracket.Misses || trial.Setting < bracket.Misses->Setting) {
            bracket.Misses = &trial;
        }
    }
    return bracket;
}

const TTrialPoint& Nearest(const std::vector<TTrialPoint>& trials, double target) {
    return *std::min_element(trials.begin(), trials.end(), [target](const auto& a, const auto& b) {
        return std::fabs(a.Score - target) < std::fabs(b.Score - target);
    });
}

// The next trial beyond the outermost one, on the side the target lies: along the slope of the
// two outermost trials when they have one, else one step.
std::optional<double> StepOut(const std::vector<TTrialPoint>& trials, double target,
                              const TQualityScale& scale, int direction) {
    std::vector<TTrialPoint> sorted = trials;
    std::sort(sorted.begin(), sorted.end(), [direction](const auto& a, const auto& b) {
        return direction > 0 ? a.Setting > b.Setting : a.Setting < b.Setting;
    });
    const TTrialPoint& outer = sorted[0];
    const double end = direction > 0 ? scale.Highest : scale.Lowest;
    if (outer.Setting == end) return std::nullopt;
    // One trial: the distortion left (1 - score) doubles about every step of the setting.
    double distance =
        target < 1 ? std::clamp(scale.Step * std::fabs(std::log2((1 - target) / (1 - outer.Score))),
                                1.0, kMaxStepsOut * scale.Step)
                   : scale.Step;
    if (sorted.size() > 1 && sorted[1].Setting != outer.Setting) {
        const double slope = (Linear(outer.Score, target) - Linear(sorted[1].Score, target)) /
                             (outer.Setting - sorted[1].Setting);
        if (slope < 0)
            distance = std::clamp(
                std::fabs((Linear(target, target) - Linear(outer.Score, target)) / slope), 1.0,
                kMaxStepsOut * scale.Step);
    }
    const double next = Rounded(outer.Setting + direction * distance, scale);
    return next == outer.Setting ? std::nullopt : std::optional(next);
}

} // namespace

const TQualityScale* QualityScaleOf(const std::string& encoderName) {
    for (const TQualityScale& scale : kScales)
        if (encoderName == scale.Encoder) return &scale;
    return nullptr;
}

std::string QualityEncoderNames() {
    std::string names;
    for (const TQualityScale& scale : kScales)
        names += (names.empty() ? "" : ", ") + std::string(scale.Encoder);
    return names;
}

std::vector<TSampleWindow> PlanSampleWindows(std::int64_t duration) {
    if (duration <= 0) return {{0, kShortDuration}};
    if (duration <= kShortDuration) return {{0, duration}};
    const auto budget = std::int64_t(kSearchShare * double(duration) / kExpectedTrials);
    const auto count = int(std::clamp<std::int64_t>(budget / kSampleShare, 1, kMaxSamples));
    const std::int64_t length = std::clamp(budget / count, kShortestSample, kLongestSample);
    std::vector<TSampleWindow> windows;
    for (int i = 0; i < count; ++i) {
        const std::int64_t middle = duration * (2 * i + 1) / (2 * count);
        windows.push_back({middle - length / 2, length});
    }
    return windows;
}

std::optional<double> NextTrialSetting(const std::vector<TTrialPoint>& trials, double target,
                                       const TQualityScale& scale) {
    if (trials.empty()) return scale.Start;
    if (int(trials.size()) >= kMaxQualityTrials) return std::nullopt;
    if (std::fabs(Nearest(trials, target).Score - target) <= kQualitySettleTolerance)
        return std::nullopt;
    const TBracket bracket = BracketOf(trials, target);
    if (!bracket.Misses) return StepOut(trials, target, scale, +1);
    if (!bracket.Meets) return StepOut(trials, target, scale, -1);
    const TTrialPoint &meets = *bracket.Meets, &misses = *bracket.Misses;
    // A better setting that scored worse: the scores are too close to tell them apart.
    if (meets.Setting >= misses.Setting) return std::nullopt;
    if (misses.Setting - meets.Setting < (scale.Whole ? 2 : 2 * kFinestStep)) return std::nullopt;
    if (int(trials.size()) >= kSettlingTrials &&
        misses.Setting - meets.Setting <= kSettlingBracket * scale.Step)
        return std::nullopt;
    const double next =
        Rounded(Interpolate(Linear(meets.Score, target), meets.Setting,
                            Linear(misses.Score, target), misses.Setting, Linear(target, target)),
                scale);
    if (next <= meets.Setting || next >= misses.Setting) return std::nullopt;
    return next;
}

TTrialPoint ChooseQualitySetting(const std::vector<TTrialPoint>& trials, double target,
                                 const TQualityScale& scale) {
    const TTrialPoint& nearest = Nearest(trials, target);
    const TBracket bracket = BracketOf(trials, target);
    if (std::fabs(nearest.Score - target) <= kQualitySettleTolerance || !bracket.Meets ||
        !bracket.Misses || bracket.Meets->Setting >= bracket.Misses->Setting)
        return nearest;
    const TTrialPoint &a = *bracket.Meets, &b = *bracket.Misses;
    TTrialPoint chosen;
    const double linear = Interpolate(a.Setting, Linear(a.Score, target), b.Setting,
                                      Linear(b.Score, target), 0); // at setting 0
    const double slope =
        (Linear(b.Score, target) - Linear(a.Score, target)) / (b.Setting - a.Setting);
    chosen.Setting = Rounded((Linear(target, target) - linear) / slope, scale);
    const double at = linear + slope * chosen.Setting;
    chosen.Score = target < 1 ? 1 - std::exp(-at) : at;
    // Sizes fall by a constant factor per step of the setting.
    if (a.BytesPerSecond > 0 && b.BytesPerSecond > 0)
        chosen.BytesPerSecond =
            std::exp(Interpolate(a.Setting, std::log(a.BytesPerSecond), b.Setting,
                                 std::log(b.BytesPerSecond), chosen.Setting));
    chosen.EncodeSecondsPerSecond = Interpolate(a.Setting, a.EncodeSecondsPerSecond, b.Setting,
                                                b.EncodeSecondsPerSecond, chosen.Setting);
    return chosen;
}

} // namespace lumavid

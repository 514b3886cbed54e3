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
// A raise that grows the video by less than this part of its own ratio finds the encoder spent.
constexpr double kLeastAnswer = 0.1;

bool Fits(const TSizeBudget& budget, const TSizedEncode& encode) {
    return encode.FileBytes <= budget.TargetBytes;
}

double Share(const TSizeBudget& budget, const TSizedEncode& encode) {
    return double(encode.FileBytes) / double(budget.TargetBytes);
}

// The leanest encode that came out over its target, or -1.
int LeanestOver(const TSizeBudget& budget, const std::vector<TSizedEncode>& encodes) {
    int leanest = -1;
    for (int i = 0; i < int(encodes.size()); ++i)
        if (!Fits(budget, encodes[i]) &&
            (leanest < 0 || encodes[i].FileBytes < encodes[leanest].FileBytes))
            leanest = i;
    return leanest;
}

// The rate at which the line through the two encodes' video sizes reaches wanted bytes; none
// when the video did not grow with the rate between them.
std::optional<double> RateAlong(const TSizedEncode& a, const TSizedEncode& b, double wanted) {
    const double rise = double(b.VideoBytes - a.VideoBytes);
    const double run = double(b.Rate - a.Rate);
    if (run == 0 || rise * run <= 0) return std::nullopt;
    return double(a.Rate) + (wanted - double(a.VideoBytes)) * run / rise;
}

// The last encode was a raise over the one before, both fitting, and the video hardly grew.
bool RaiseFoundNothing(const TSizeBudget& budget, const std::vector<TSizedEncode>& encodes) {
    if (encodes.size() < 2) return false;
    const TSizedEncode& before = encodes[encodes.size() - 2];
    const TSizedEncode& last = encodes.back();
    if (last.Rate <= before.Rate || before.VideoBytes <= 0 || !Fits(budget, before) ||
        !Fits(budget, last))
        return false;
    const double raise = double(last.Rate) / double(before.Rate) - 1;
    const double growth = double(last.VideoBytes) / double(before.VideoBytes) - 1;
    return growth < kLeastAnswer * raise;
}

std::int64_t NextRate(const TSizeBudget& budget, const std::vector<TSizedEncode>& encodes,
                      int fullest) {
    const TSizedEncode& last = encodes.back();
    const int over = LeanestOver(budget, encodes);
    const double wanted =
        double(budget.TargetBytes) * kSizeTargetAim - double(last.FileBytes - last.VideoBytes);
    std::optional<double> along;
    if (fullest >= 0 && over >= 0)
        along = RateAlong(encodes[fullest], encodes[over], wanted);
    else if (encodes.size() >= 2)
        along = RateAlong(encodes[encodes.size() - 2], last, wanted);
    std::int64_t rate =
        along ? std::llround(*along)
              : AdjustedVideoBitRate(budget, last.Rate, last.FileBytes, last.VideoBytes);
    rate = std::clamp<std::int64_t>(rate, std::llround(double(last.Rate) * kLeastFactor),
                                    std::llround(double(last.Rate) * kGreatestFactor));
    // Never again at a rate that came out over; above the fullest that fitted when there is room.
    if (over >= 0) {
        const std::int64_t below = std::llround(double(encodes[over].Rate) * kLeastLowering);
        rate = std::min<std::int64_t>(rate, below);
        if (fullest >= 0 && encodes[fullest].Rate < below)
            rate = std::max(rate, encodes[fullest].Rate + 1);
    }
    return rate;
}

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

int FullestFitting(const TSizeBudget& budget, const std::vector<TSizedEncode>& encodes) {
    int fullest = -1;
    for (int i = 0; i < int(encodes.size()); ++i)
        if (Fits(budget, encodes[i]) &&
            (fullest < 0 || encodes[i].FileBytes >= encodes[fullest].FileBytes))
            fullest = i;
    return fullest;
}

TSizeStep NextSizeStep(const TSizeBudget& budget, const std::vector<TSizedEncode>& encodes) {
    const TSizedEncode& last = encodes.back();
    const int count = int(encodes.size());
    const int fullest = FullestFitting(budget, encodes);
    const bool encodesLeft = count <= kSizeTargetRetries && last.Rate > 0;
    if (!Fits(budget, last)) {
        const bool fittedWell = fullest >= 0 && Share(budget, encodes[fullest]) >= kSizeTargetFloor;
        if (encodesLeft && !fittedWell)
            return {TSizeAction::EncodeAgain, NextRate(budget, encodes, fullest)};
        return {fullest >= 0 ? TSizeAction::Restore : TSizeAction::Fail};
    }
    TSizeStep settled{fullest == count - 1 ? TSizeAction::Keep : TSizeAction::Restore};
    const double least = count == 1 ? kSizeTargetLeast : kSizeTargetFloor;
    if (Share(budget, encodes[fullest]) >= least) return settled;
    settled.Saturated = RaiseFoundNothing(budget, encodes);
    if (settled.Saturated || !encodesLeft) return settled;
    return {TSizeAction::EncodeAgain, NextRate(budget, encodes, fullest)};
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

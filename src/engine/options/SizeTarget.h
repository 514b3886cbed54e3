#pragma once

// The arithmetic of an output made to fit a size: the video bit rate that fills what the audio and
// the container leave of the target, and the rate of an encode again after one that missed it.
// No media types: the command line and the edit dialog check a target with the same rules.

#include <cstdint>
#include <optional>
#include <string>

namespace lumavid {

// Share of the target an encode aims at: the rate control of the encoders strays by a few percent.
inline constexpr double kSizeTargetAim = 0.96;
// Below this share of the target a file uses its room poorly: the first encode is done again.
inline constexpr double kSizeTargetLeast = 0.94;
// Encodes again after the first, when the file came out over its target (or, the first time,
// under kSizeTargetLeast of it).
inline constexpr int kSizeTargetRetries = 2;

struct TSizeBudget {
    std::int64_t TargetBytes = 0;
    double Seconds = 0;            // the output's duration (after a trim)
    std::int64_t AudioBitRate = 0; // bit/s of every audio stream together
};

// Bytes the container takes beyond the streams' own (headers, indexes, packet framing).
std::int64_t ContainerAllowance(std::int64_t targetBytes);
// Bytes the audio takes at its bit rate.
std::int64_t AudioBytes(const TSizeBudget& budget);
// The video bit rate (bit/s) that fills the aimed share of the target; none when the audio and the
// container's allowance alone take all of it (or the duration is unknown).
std::optional<std::int64_t> VideoBitRateFor(const TSizeBudget& budget);
// The video bit rate of an encode again after one at rate wrote fileBytes, videoBytes of them the
// video's: the video's share scaled so that the file lands on the aimed share, what else the file
// holds taken as it came out. Over the target it is always lower than rate.
std::int64_t AdjustedVideoBitRate(const TSizeBudget& budget, std::int64_t rate,
                                  std::int64_t fileBytes, std::int64_t videoBytes);
// Why the target cannot be met: the audio alone does not fit; empty when it can.
std::string SizeTargetProblem(const TSizeBudget& budget);

// "25 MB", "740 kB", "812 bytes": decimal units, as the target is given.
std::string SizeText(std::int64_t bytes);

// Encoders that run a first pass to learn the picture before the one that writes the output.
bool RunsTwoPasses(const std::string& encoderName);

} // namespace lumavid

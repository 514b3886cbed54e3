#pragma once

// The arithmetic of an output made to fit a size: the video bit rate that fills what the audio and
// the container leave of the target, and the rate of an encode again after one that missed it.
// No media types: the command line and the edit dialog check a target with the same rules.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumavid {

// Share of the target an encode aims at: the rate control of the encoders strays by a few percent.
inline constexpr double kSizeTargetAim = 0.96;
// Below this share of the target a first encode uses its room poorly: it is done again.
inline constexpr double kSizeTargetLeast = 0.94;
// Below this share of the target a file that fits has missed it: a raised encode that still lands
// under it is raised again while encodes are left.
inline constexpr double kSizeTargetFloor = 0.92;
// Encodes again after the first, when the file came out over its target or under the shares above.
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
// One encode of the output as measured: the video bit rate it was asked for (0 when no video is
// encoded), the bytes of the file and the video's share of them.
struct TSizedEncode {
    std::int64_t Rate = 0;
    std::int64_t FileBytes = 0;
    std::int64_t VideoBytes = 0;
};

enum class TSizeAction {
    Keep,        // the last encode is the output
    Restore,     // the copy of the fullest encode that fitted is the output
    EncodeAgain, // encode again at TSizeStep::Rate
    Fail,        // nothing fitted and no encode is left: the target cannot be met
};

struct TSizeStep {
    TSizeAction Action = TSizeAction::Keep;
    std::int64_t Rate = 0; // EncodeAgain: the video bit rate
    // The last raise grew the video by next to nothing: the encoder spends all it can on this
    // picture (its quantiser at its floor), so no fuller encode exists.
    bool Saturated = false;
};

// The fullest encode that fitted its target (an index into encodes), or -1.
int FullestFitting(const TSizeBudget& budget, const std::vector<TSizedEncode>& encodes);
// What follows the encodes so far (the last one the file on disk, the fullest earlier one that
// fitted kept as a copy): a file over its target is encoded again lower, a first one under
// kSizeTargetLeast or a later one under kSizeTargetFloor again higher, while kSizeTargetRetries
// allow; a file over with none left gives way to the copy that fitted, or fails. The rate comes
// from the measured answer of the encoder: between the fullest fitting and the leanest over
// encode when both exist, along the last two otherwise, in proportion after a single one.
TSizeStep NextSizeStep(const TSizeBudget& budget, const std::vector<TSizedEncode>& encodes);

// Why the target cannot be met: the audio alone does not fit; empty when it can.
std::string SizeTargetProblem(const TSizeBudget& budget);

// "25 MB", "740 kB", "812 bytes": decimal units, as the target is given.
std::string SizeText(std::int64_t bytes);

// Encoders that run a first pass to learn the picture before the one that writes the output.
bool RunsTwoPasses(const std::string& encoderName);

} // namespace lumavid

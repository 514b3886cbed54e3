#pragma once

#include "engine/options/StreamFit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumavid {

// Whether a job copies an input stream into its output as it is (no decoding, no encoding) or
// encodes it: a stream is copied when it already is what the job's output would make of it and
// nothing the user set changes it.

// What the user set that changes the pictures or the sound, each named for the log ("crop",
// "volume" ...), and the trim.
struct TUserChanges {
    std::vector<std::string> Video, Audio;
    std::optional<std::int64_t> TrimStart; // µs from the start of the file
};

struct TStreamCopyInput {
    std::optional<TVideoStreamFacts> Video; // the input's streams; none: the input has none
    std::optional<TAudioStreamFacts> Audio;
    std::int64_t FileBitRate = 0; // bit/s of the whole file, the bound of a stream's unknown rate
    TVideoTarget VideoTarget;
    TAudioTarget AudioTarget;
    TUserChanges Changes;
};

// The choice for one stream kind: copied, or encoded with the reason (empty when the input has
// no such stream or the output does not want it).
struct TStreamChoice {
    bool Copy = false;
    std::string Reason;
    bool operator==(const TStreamChoice&) const = default;
};

struct TStreamCopyChoice {
    TStreamChoice Video, Audio;
    bool operator==(const TStreamCopyChoice&) const = default;
};

TStreamCopyChoice ChooseStreamCopy(const TStreamCopyInput& input);

// "video copied", "audio copied", "video and audio copied"; empty when nothing is copied.
std::string CopiedStreamsText(const TStreamCopyChoice& choice);

} // namespace lumavid

#pragma once

// What an input stream is and what an output record makes of a stream when it encodes it: the
// facts a job weighs to copy a stream that already fits its output. Names of codecs, pixel
// formats and profiles are the libraries'.

#include "engine/options/OptionRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumavid {

class TCustomAVProbe;

// A frame rate as a fraction; 0 when unknown or not set.
struct TFrameRate {
    int Num = 0, Den = 1;
    bool Known() const { return Num > 0 && Den > 0; }
    bool operator==(const TFrameRate&) const = default;
};

// The input's first video stream.
struct TVideoStreamFacts {
    std::string Codec;         // "h264"
    int Width = 0, Height = 0;
    TFrameRate FrameRate;
    std::string PixelFormat;   // "yuv420p"
    std::string Profile;       // "High"; empty when unknown
    int Level = -1;            // as the stream states it (31 for H.264 level 3.1); -1 unknown
    std::int64_t BitRate = 0;  // bit/s; 0 unknown
    // Times of the key frames the file's index lists, µs from the start of the file, in order;
    // empty when the file has no index.
    std::vector<std::int64_t> KeyFrames;
    std::int64_t FrameDuration = 0; // µs, from the frame rate; 0 unknown
};

// The input's first audio stream.
struct TAudioStreamFacts {
    std::string Codec; // "aac"
    int SampleRate = 0;
    int Channels = 0;
    std::int64_t BitRate = 0; // bit/s; 0 unknown
    bool EveryPacketKey = false; // any packet starts a clean decode (true of most audio codecs)
};

// What the job's output makes of its video when it encodes it.
struct TVideoTarget {
    bool Wanted = false;         // the output has video
    std::string Codec;           // codec the item's encoder writes; empty when none is installed
    bool ContainerTakes = false; // the output container holds that codec
    int Width = 0, Height = 0;   // 0: the input's size is kept
    TFrameRate FrameRate;        // unknown: the input's rate is kept
    std::vector<std::string> PixelFormats; // the encoder's formats; empty: any
    std::vector<std::string> Profiles;     // the profiles a device item allows; empty: any
    int MaxLevel = -1;                     // the highest level a device item allows; -1: any
    std::int64_t MaxBitRate = 0;           // bit/s; 0: no limit
};

// What the job's output makes of its audio when it encodes it.
struct TAudioTarget {
    bool Wanted = false;
    std::string Codec;
    bool ContainerTakes = false;
    int SampleRate = 0; // 0: the input's
    int Channels = 0;   // 0: the input's
    std::int64_t MaxBitRate = 0;
};

// The first video and audio streams of the file the probe has open; none when it has no such
// stream.
std::optional<TVideoStreamFacts> FirstVideoStreamFacts(TCustomAVProbe& probe);
std::optional<TAudioStreamFacts> FirstAudioStreamFacts(TCustomAVProbe& probe);

// What the output record makes of each stream kind when it encodes it: its encoders, the
// container its format or file name chooses, its size, rate and bit rates, and the H.264 profile
// ("profile" in ExtOptions, or the baseline preset) and level ("level") a device item asks for.
TVideoTarget VideoTargetOf(const TOutputOptions& options);
TAudioTarget AudioTargetOf(const TOutputOptions& options);

} // namespace lumavid

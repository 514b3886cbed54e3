#pragma once

#include <cstdint>
#include <string>

namespace lumavid {

// A profile string parsed into the values the option builder and merge mode use. "Original" in
// the frame size or rate reads as empty (keep the input's value).
struct TOutputProfileOptions {
    std::string FileFormats; // the Caption; doubles as the container format name
    std::string Formats;     // format word; "." + it in lower case is the output ending
    std::string V_Encoder;
    std::string V_Resolution;
    std::string V_FrameRate;
    std::int32_t V_BitRate = 0; // kbit/s; 0 = not given
    std::string A_Encoder;
    std::int32_t A_SampleRate = 44100;
    std::uint8_t A_Channel = 2;
    double A_BitRate = 64; // kbit/s

    bool operator==(const TOutputProfileOptions&) const = default;
};

// Parses one profile table cell: section "||" key "||" plain profile string. A field whose closing
// separator is missing reads as empty and the scan goes on; numbers that do not read take their
// defaults. Never throws.
TOutputProfileOptions ParseProfileOptions(const std::string& cell);

} // namespace lumavid

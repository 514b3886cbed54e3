#pragma once

#include <string>

namespace lumavid {

// The encoder the libraries take for a codec name as profiles give it ("h264": "libx264"); empty
// when none is installed. The libraries must be loaded.
std::string InstalledEncoderName(const std::string& name);

} // namespace lumavid

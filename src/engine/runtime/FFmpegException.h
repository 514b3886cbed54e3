#pragma once

#include <stdexcept>
#include <string>

namespace lumavid {

// Raised by option handlers and the transcode inside the engine. Component boundaries turn it into
// a result plus LastErrMsg, or into a terminate record; it never leaves a thread function or a
// C callback.
class FFmpegException : public std::runtime_error {
public:
    explicit FFmpegException(const std::string& msg) : std::runtime_error(msg) {}
};

} // namespace lumavid

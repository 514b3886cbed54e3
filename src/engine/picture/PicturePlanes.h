#pragma once

#include <cstdint>

namespace lumavid {

// A picture described by its planes (as the libraries' frames keep them: data and linesize).
struct TPicturePlanes {
    std::uint8_t* data[4] = {};
    int linesize[4] = {};
};

} // namespace lumavid

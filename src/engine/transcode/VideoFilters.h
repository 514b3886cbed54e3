#pragma once

#include <string>

namespace lumavid {

// A task's filter chain as this generation's filters take it: the option builder's
// "rotate=<degrees>" (an integer) becomes "rotate=<degrees>*PI/180", as the rotate filter
// expects radians. Every other item passes unchanged.
std::string TranslateFilterChain(const std::string& chain);

} // namespace lumavid

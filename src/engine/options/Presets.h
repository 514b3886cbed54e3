#pragma once

// The built-in presets: named sets of library options, each line name=value.

#include <string>
#include <vector>

namespace lumavid {

struct TBuiltinPreset {
    const char* name;
    const char* lines; // "name=value" lines separated by line feeds
};

// The 16 built-in presets, in name order.
const std::vector<TBuiltinPreset>& BuiltinPresets();
// The preset of that name (compared without regard to case), or null.
const TBuiltinPreset* FindBuiltinPreset(const std::string& name);

} // namespace lumavid

#pragma once

// Library options of the older generation that option texts and the built-in presets still carry,
// and the options of the installed libraries that stand for them: renamed options, flags that
// became private options of a codec, and the older partition flags of the H.264 encoder.

#include <string>
#include <vector>

namespace lumavid {

struct TOptionSetting {
    std::string name;  // empty: the part has no successor
    std::string value; // for a part without successor: the part as written
    bool operator==(const TOptionSetting&) const = default;
};

// Translates name=value when it uses an older name or flag. Returns false (and leaves settings
// empty) when the option needs no translation. Generic flags that still exist stay together in
// one setting of the same name.
bool TranslateLegacyOption(const std::string& name, const std::string& value,
                           std::vector<TOptionSetting>& settings);

} // namespace lumavid

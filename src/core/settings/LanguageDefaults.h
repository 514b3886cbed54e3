/*
 * Declares the constant table that gives each interface text its section, key and default.
 */
#pragma once

#include <array>
#include <string_view>

namespace lumavid {

struct TLanguageDefault {
    std::string_view Section;
    std::string_view Key;
    std::string_view Default;
};

extern const std::array<TLanguageDefault, 292> LanguageDefaults;

} // namespace lumavid

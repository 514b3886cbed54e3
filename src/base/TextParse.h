#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumavid {

// Small text routines shared by the option records and the application logic. Text is UTF-8;
// case conversion and trimming act on ASCII only, so other characters pass through unchanged.

// Removes blanks and control characters (every byte <= ' ') from both ends.
std::string TrimText(std::string_view text);
std::string LowerCaseText(std::string_view text);
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// Whole-text integer reading: an optional sign followed by decimal digits and nothing else (no
// blanks). Empty, malformed or out-of-range text gives no value.
std::optional<int> ParseInteger(std::string_view text);
std::optional<std::int64_t> ParseInteger64(std::string_view text);

// Whole-text decimal number: optional sign, digits with one optional decimal separator, which may
// be "." or "," so that numbers written with either locale convention read back. No exponent.
std::optional<double> ParseDecimal(std::string_view text);

} // namespace lumavid

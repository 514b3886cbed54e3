#pragma once

// How option values are read: the conventions every option handler shares.

#include <array>
#include <cstdint>
#include <string>

namespace lumavid {

// Integer text: optional leading blanks, an optional sign, then decimal digits, or hexadecimal
// digits after "$" or "0x"; nothing may follow. Anything else raises FFmpegException
// "'%s' is not a valid integer value".
int OptionInteger(const std::string& value);
int64_t OptionInteger64(const std::string& value);
// Decimal number ("." as separator, optional exponent); otherwise FFmpegException
// "'%s' is not a valid floating point value".
double OptionNumber(const std::string& value);
// "0" is false, any other text (also empty) true.
inline bool OptionFlag(const std::string& value) {
    return value != "0";
}
// [-]hh:mm:ss[.fraction] or seconds, in µs; otherwise FFmpegException
// "Invalid duration specification for <name>: <value>".
int64_t OptionDuration(const std::string& name, const std::string& value);
// A date, in µs since 1970; otherwise "Invalid date specification for <name>: <value>".
int64_t OptionDate(const std::string& name, const std::string& value);

// C's strtol with the base taken from the prefix; *pos advances past what was read.
long CInteger(const std::string& text, size_t& pos);
// C's strtod; *pos advances past what was read.
double CNumber(const std::string& text, size_t& pos);

// A 64 coefficient quantiser matrix, comma-separated; FFmpegException
// "Syntax error in matrix \"%s\" at coeff %d" when it holds fewer than 64 (or more).
void ParseMatrix(const std::string& value, std::array<uint16_t, 64>& matrix);

// Converts a pad colour 0x00BBGGRR to Y, U, V.
void PadColorToYUV(uint32_t rgb, uint8_t& y, uint8_t& u, uint8_t& v);

} // namespace lumavid

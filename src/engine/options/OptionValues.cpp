/*
 * Turns option text into numbers, times, quantiser matrices and colours. The two integer readers
 * share one digit loop and differ only in range, and the duration and date readers share one call
 * into FFmpeg's time parser. The integer and floating point option readers demand that the whole
 * text is used and throw FFmpegException otherwise, while CInteger and CNumber read a prefix and
 * report through pos how far they got.
 */
#include "engine/options/OptionValues.h"

#include "engine/runtime/EntryPoints.h"
#include "engine/runtime/FFmpegException.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace lumavid {

namespace {

[[noreturn]] void NotAnInteger(const std::string& value) {
    throw FFmpegException("'" + value + "' is not a valid integer value");
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the whole text as a signed integer within [min, max].
int64_t ReadInteger(const std::string& value, int64_t min, int64_t max) {
    size_t i = 0;
    while (i < value.size() && value[i] == ' ')
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    int base = 10;
    if (i < value.size() && value[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < value.size() && value[i] == '0' &&
               (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left after blanks, sign and prefix, as in "", "-" or "$".
    if (i == value.size()) NotAnInteger(value);
    uint64_t magnitude = 0;
    // The lowest value has a magnitude one above the highest: for int the limit is 2147483648 with
    // a minus sign and 2147483647 without. Adding 1 before negating keeps -(min + 1) within
    // int64_t.
    const uint64_t limit = negative ? uint64_t(-(min + 1)) + 1 : uint64_t(max);
    for (; i < value.size(); ++i) {
        const int digit = HexDigit(value[i]);
        if (digit < 0 || digit >= base) NotAnInteger(value);
        magnitude = magnitude * base + digit;
        if (magnitude > limit) NotAnInteger(value);
    }
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

int64_t ParseTime(const std::string& kind, const std::string& name, const std::string& value,
                  int isDuration) {
    int64_t us = 0;
    if (FF.av_parse_time(&us, value.c_str(), isDuration) < 0)
        throw FFmpegException("Invalid " + kind + " specification for " + name + ": " + value);
    return us;
}

} // namespace

int OptionInteger(const std::string& value) {
    return static_cast<int>(
        ReadInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int64_t OptionInteger64(const std::string& value) {
    return ReadInteger(value, std::numeric_limits<int64_t>::min(),
                       std::numeric_limits<int64_t>::max());
}

double OptionNumber(const std::string& value) {
    size_t start = 0;
    while (start < value.size() && value[start] == ' ')
        ++start;
    const char* begin = value.c_str() + start;
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(begin, &end);
    // strtod itself accepts "inf" and "nan" and stops quietly at trailing text, so these tests
    // refuse both; 1e999 is refused through ERANGE.
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(number))
        throw FFmpegException("'" + value + "' is not a valid floating point value");
    return number;
}

int64_t OptionDuration(const std::string& name, const std::string& value) {
    return ParseTime("duration", name, value, 1);
}

int64_t OptionDate(const std::string& name, const std::string& value) {
    return ParseTime("date", name, value, 0);
}

// Base 0 makes "010" octal 8, where OptionInteger gives 10. When no number is found the result is
// 0 and pos stays put, so a caller tells that from a real 0 by comparing pos.
long CInteger(const std::string& text, size_t& pos) {
    if (pos >= text.size()) return 0;
    const char* begin = text.c_str() + pos;
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 0);
    pos += static_cast<size_t>(end - begin);
    return value;
}

double CNumber(const std::string& text, size_t& pos) {
    if (pos >= text.size()) return 0;
    const char* begin = text.c_str() + pos;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    pos += static_cast<size_t>(end - begin);
    return value;
}

void ParseMatrix(const std::string& value, std::array<uint16_t, 64>& matrix) {
    size_t pos = 0;
    int i = 0;
    for (; i < 64; ++i) {
        matrix[i] = static_cast<uint16_t>(std::atoi(value.c_str() + pos));
        const size_t comma = value.find(',', pos);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    // i is 63 only when the 64th coefficient had no comma after it: "1,2,3" stops with i at 2, and
    // a 65th value leaves it at 64. By then matrix has already been written to.
    if (i != 63)
        throw FFmpegException("Syntax error in matrix \"" + value + "\" at coeff " +
                              std::to_string(i));
}

void PadColorToYUV(uint32_t rgb, uint8_t& y, uint8_t& u, uint8_t& v) {
    // Fixed-point coefficients of the ITU-R BT.601 conversion, scaled by 1024.
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    // >> on negative values rounds toward minus infinity (arithmetic shift), as required.
    y = static_cast<uint8_t>((307 * r + 602 * g + 117 * b + 512) >> 10);
    // Adding 511 rather than 512 keeps b = 255 in range: (512 * 255 + 511) >> 10 is 127, giving
    // 255, where 512 would give 128 and wrap the byte to 0.
    u = static_cast<uint8_t>(((-173 * r - 340 * g + 512 * b + 511) >> 10) + 128);
    v = static_cast<uint8_t>(((512 * r - 429 * g - 84 * b + 511) >> 10) + 128);
}

} // namespace lumavid

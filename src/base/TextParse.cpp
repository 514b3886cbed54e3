/*
 * Reads numbers out of whole pieces of text, and trims or compares text byte by byte, without
 * regard to the process locale. Both integer readers go through one template, while the decimal
 * reader first brings its text to a plain form that std::from_chars accepts. Malformed text comes
 * back as an empty optional, not as an exception.
 */
#include "base/TextParse.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumavid {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

template <typename T> std::optional<T> ParseWhole(std::string_view text) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    // std::from_chars takes a leading minus but not a plus, so the plus is removed by hand. A
    // digit must then follow, or "+-5" would read as -5.
    if (text.empty() || (plus && !(text.front() >= '0' && text.front() <= '9')))
        return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::string TrimText(std::string_view text) {
    // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from counting as
    // blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string LowerCaseText(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), LowerAscii);
    return result;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::optional<int> ParseInteger(std::string_view text) {
    return ParseWhole<int>(text);
}

std::optional<std::int64_t> ParseInteger64(std::string_view text) {
    return ParseWhole<std::int64_t>(text);
}

std::optional<double> ParseDecimal(std::string_view text) {
    std::string plain(text);
    if (!plain.empty() && (plain.front() == '+' || plain.front() == '-')) plain.erase(0, 1);
    // plain is shorter than text only when a sign was taken off; a second sign stays in and fails
    // the digit test below.
    bool negative = text.size() > plain.size() && text.front() == '-';
    std::replace(plain.begin(), plain.end(), ',', '.');
    if (plain.empty() || !std::all_of(plain.begin(), plain.end(),
                                      [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return std::nullopt;
    // "1,234.5" has become "1.234.5" and is refused, while "1,234" reads as 1.234.
    if (std::count(plain.begin(), plain.end(), '.') > 1 || plain == ".") return std::nullopt;
    double value = 0;
    auto [end, ec] =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace lumavid

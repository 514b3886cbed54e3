#pragma once

#include <string>
#include <string_view>

namespace lumavid {

// Conversions between the program's UTF-8 text and the two other encodings it meets: UTF-16
// little-endian (files written by other programs, the options file) and the 8-bit character set of
// the current locale (file names and files in the system's own encoding).
//
// Invalid input never throws and never crashes:
// - a malformed UTF-8 sequence, an unpaired UTF-16 surrogate and a byte that is not valid in the
//   source character set each become U+FFFD (the replacement character);
// - an odd final byte of UTF-16 data is dropped;
// - a character that the target 8-bit character set cannot represent becomes "?".

// Code points 0..0x10FFFF outside the surrogate range, encoded as the shortest form.
bool IsValidUtf8(std::string_view text);

// UTF-8 text to UTF-16LE bytes (no byte-order mark) and back.
std::string Utf8ToUtf16LE(std::string_view utf8);
std::string Utf16LEToUtf8(std::string_view bytes);

// The 8-bit character set of the current locale as iconv names it (nl_langinfo(CODESET) of
// LC_CTYPE: "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968" in the "C" locale). The host selects the
// user's locale at start (setlocale(LC_ALL, "")); until then this is the "C" locale's ASCII.
std::string LocaleCharset();

// Text in charset (an iconv name, default the locale's) to UTF-8, and UTF-8 to charset. An unknown
// charset name is treated as UTF-8 (the text passes through, with the invalid-input rules above).
std::string CharsetToUtf8(std::string_view text, const std::string& charset = LocaleCharset());
std::string Utf8ToCharset(std::string_view utf8, const std::string& charset = LocaleCharset());

// True when utf8 is valid and converts to charset and back unchanged; false when a character would
// be lost (the engine then opens such a file name through its "unicode" protocol).
bool SurvivesCharset(std::string_view utf8, const std::string& charset = LocaleCharset());

} // namespace lumavid

#pragma once

// The scrambled storage form of profile strings in the profile catalogue.
//
// A stored value is the plain string's UTF-16 code units, each enciphered with a running 32-bit key
// and written as four upper-case hexadecimal digits. Every catalogue reader and writer uses the
// constants below; changing any of them makes every existing catalogue unreadable.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumavid {

// The catalogue key and the scrambler's multiplier M and addend A. Arithmetic on the running key
// is unsigned 32-bit and wraps.
inline constexpr std::uint32_t ProfileKey = 0x4C56A3D7u;
inline constexpr std::uint32_t ProfileKeyM = 1664525u;
inline constexpr std::uint32_t ProfileKeyA = 1013904223u;

// Raised when the profile catalogue or one of its stored values is malformed.
class ProfileCatalogueException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Enciphers plain UTF-16 code units. The result has four hexadecimal digits per unit.
// Throws std::invalid_argument when plain holds a NUL unit: the cipher cannot restore it (its
// enciphered unit reads back as the running mask), and catalogue values never hold one.
std::string EncodeProfileValue(std::u16string_view plain, std::uint32_t key = ProfileKey);

// Enciphers UTF-8 text (converted to UTF-16 first). Throws std::invalid_argument when the text is
// not valid UTF-8 or holds a NUL character.
std::string EncodeProfileValue(std::string_view plain, std::uint32_t key = ProfileKey);

// Deciphers stored text into UTF-16 code units; upper- and lower-case digits are accepted.
// Throws ProfileCatalogueException when the length is not a multiple of four or a group is not
// four hexadecimal digits.
std::u16string DecodeProfileUnits(std::string_view stored, std::uint32_t key = ProfileKey);

// Deciphers stored text into UTF-8. Throws ProfileCatalogueException as DecodeProfileUnits does,
// and when the deciphered units are not valid UTF-16 (an unpaired surrogate).
std::string DecodeProfileValue(std::string_view stored, std::uint32_t key = ProfileKey);

} // namespace lumavid

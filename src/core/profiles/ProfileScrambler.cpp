/*
 * Turns profile strings into scrambled hexadecimal text and back. Encoding goes from UTF-8 through
 * UTF-16 units to groups of digits, and decoding takes the same path in reverse. Both loops step a
 * running key after each unit, and the step depends on the unit just handled, so they must advance
 * the key identically or the text after the first difference is garbled.
 */
#include "core/profiles/ProfileScrambler.h"

#include "base/TextEncoding.h"

namespace lumavid {

namespace {

// Takes bits 8 to 23 of the key; for the default key 0x4C56A3D7 the mask is 0x56A3.
std::uint16_t Mask(std::uint32_t key) {
    return static_cast<std::uint16_t>(key >> 8);
}

std::uint32_t NextKey(std::uint32_t key, std::uint16_t x) {
    return (key + x) * ProfileKeyM + ProfileKeyA;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::uint16_t ParseGroup(std::string_view group) {
    unsigned value = 0;
    for (char c : group) {
        int digit = HexDigit(c);
        if (digit < 0)
            throw ProfileCatalogueException(
                "Profile value has a group that is not hexadecimal: \"" + std::string(group) +
                "\"");
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

bool IsValidUtf16(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (IsLowSurrogate(units[i])) return false;
        // The ++i steps onto the second half of the pair. The size test has to come before
        // units[i] is read, or a high surrogate at the end would read past the text.
        if (IsHighSurrogate(units[i]) && (++i == units.size() || !IsLowSurrogate(units[i])))
            return false;
    }
    return true;
}

std::u16string UnitsFromLE(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return units;
}

std::string UnitsToLE(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

} // namespace

std::string EncodeProfileValue(std::u16string_view plain, std::uint32_t key) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string stored;
    stored.reserve(plain.size() * 4);
    for (char16_t p : plain) {
        if (p == 0) throw std::invalid_argument("A profile value cannot hold a NUL character");
        auto x = static_cast<std::uint16_t>(p ^ Mask(key));
        // With the default key 'A' (0x0041) gives 0x56E2 and is stored as "56E2". A unit equal to
        // the mask gives x = 0 and is stored as itself, so a group is never 0000.
        std::uint16_t out = x != 0 ? x : static_cast<std::uint16_t>(p);
        for (int shift = 12; shift >= 0; shift -= 4)
            stored.push_back(digits[(out >> shift) & 0xF]);
        // The key moves on with x, not with out: for a unit stored as itself that is 0, which the
        // decoder feeds in as well.
        key = NextKey(key, x);
    }
    return stored;
}

std::string EncodeProfileValue(std::string_view plain, std::uint32_t key) {
    if (!IsValidUtf8(plain))
        throw std::invalid_argument("A profile value must be valid UTF-8 text");
    return EncodeProfileValue(UnitsFromLE(Utf8ToUtf16LE(plain)), key);
}

std::u16string DecodeProfileUnits(std::string_view stored, std::uint32_t key) {
    if (stored.size() % 4 != 0)
        throw ProfileCatalogueException("Profile value is not a whole number of four-digit groups");
    std::u16string plain;
    plain.reserve(stored.size() / 4);
    for (std::size_t i = 0; i < stored.size(); i += 4) {
        std::uint16_t u = ParseGroup(stored.substr(i, 4));
        auto x = static_cast<std::uint16_t>(u ^ Mask(key));
        if (x != 0) {
            plain.push_back(static_cast<char16_t>(x));
            key = NextKey(key, u);
        } else {
            // The group equals the mask, so it is a unit stored as itself, and the key advances
            // with the encoder's 0 rather than with u.
            plain.push_back(static_cast<char16_t>(u));
            key = NextKey(key, 0);
        }
    }
    return plain;
}

std::string DecodeProfileValue(std::string_view stored, std::uint32_t key) {
    std::u16string units = DecodeProfileUnits(stored, key);
    if (!IsValidUtf16(units))
        throw ProfileCatalogueException("Profile value deciphers to invalid text");
    return Utf16LEToUtf8(UnitsToLE(units));
}

} // namespace lumavid

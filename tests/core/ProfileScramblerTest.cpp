/*
 * Checks the cipher that turns profile text into groups of four hexadecimal digits, one per UTF-16
 * unit, and back. Round trips cover random units, units that coincide with the running mask, and
 * UTF-8 text. The remaining tests fix what is refused: decoding reports bad stored text with
 * ProfileCatalogueException, encoding reports bad input with std::invalid_argument.
 */
#include "core/profiles/ProfileScrambler.h"

#include <gtest/gtest.h>
#include <random>

namespace lumavid {
namespace {

// Writes the highest four bits first, in upper case like the encoder's own output: 0x1A2F gives
// "1A2F".
std::string Hex4(char16_t unit) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string s;
    for (int shift = 12; shift >= 0; shift -= 4)
        s.push_back(digits[(unit >> shift) & 0xF]);
    return s;
}

// Builds a stored value whose every unit equals the running mask at its position. Appending the
// group "0000" to a stored prefix deciphers (for a non-zero mask) to exactly that mask, which
// reveals it without knowing the cipher's internals.
std::string MaskEqualStoredValue(std::uint32_t key, int length) {
    std::string stored;
    for (int i = 0; i < length; ++i) {
        // The prefix is deciphered again on each pass, so groups must be added from left to right.
        char16_t mask = DecodeProfileUnits(stored + "0000", key).back();
        stored += Hex4(mask);
    }
    return stored;
}

TEST(ProfileScrambler, RoundTripsRandomUnitStringsOverRandomKeys) {
    // A fixed seed repeats the same cases on every run. Units start at 1 because the encoder
    // refuses zero, and a length of 0 covers the empty string.
    std::mt19937 rng(20091215);
    std::uniform_int_distribution<int> unit(1, 0xFFFF), length(0, 40), alphabet(0, 2);
    for (int n = 0; n < 2000; ++n) {
        std::uint32_t key = n == 0 ? ProfileKey : rng();
        std::u16string plain;
        for (int i = length(rng); i > 0; --i) {
            // Mix ASCII, BMP text and arbitrary units (surrogates included).
            int kind = alphabet(rng);
            // The first range is 0x20 to 0x7E, the second 0x100 to 0xD7FF, which stops just below
            // the surrogates; the third is any non-zero unit.
            plain.push_back(static_cast<char16_t>(kind == 0   ? 0x20 + unit(rng) % 0x5F
                                                  : kind == 1 ? 0x100 + unit(rng) % 0xD700
                                                              : unit(rng)));
        }
        std::string stored = EncodeProfileValue(plain, key);
        ASSERT_EQ(stored.size(), plain.size() * 4);
        ASSERT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        // The comparison is made on units because random surrogates may be unpaired and then have
        // no UTF-8 form.
        ASSERT_EQ(DecodeProfileUnits(stored, key), plain) << "key " << key;
    }
}

TEST(ProfileScrambler, UnitsEqualToTheRunningMaskRoundTrip) {
    for (std::uint32_t key : {ProfileKey, 0x12345678u, 0xFFFFFFFFu}) {
        std::string stored = MaskEqualStoredValue(key, 64);
        std::u16string plain = DecodeProfileUnits(stored, key);
        // Mixed with ordinary text on both sides.
        std::u16string mixed = u"Phone MP4" + plain + u"||x";
        // The text in front moves the units to other positions, so here a plain round trip is all
        // that is expected; the exact stored form is checked for the unshifted string.
        EXPECT_EQ(DecodeProfileUnits(EncodeProfileValue(mixed, key), key), mixed);
        EXPECT_EQ(EncodeProfileValue(plain, key), stored) << "mask-equal units are stored as is";
    }
}

TEST(ProfileScrambler, RoundTripsUtf8TextIncludingNonBmp) {
    for (std::string text :
         {"",
          "Phone MP4||MPEG-4 video for phones||3&MP4@320*240&mpeg4&Original&384&44100&aac&2&128+"
          "Original|320*240&mpeg4|h264&Original|25&384|768&44100&aac&1|2&96|128",
          "Ümlaut – 日本語 – 🎬🎵 – \u00A0", "\U0010FFFF\U00010000"}) {
        std::string stored = EncodeProfileValue(text);
        // The length cannot be compared with the byte count: "🎬" is four bytes in UTF-8 but two
        // units, hence eight digits.
        EXPECT_EQ(stored.size() % 4, 0u);
        EXPECT_EQ(DecodeProfileValue(stored), text);
    }
}

TEST(ProfileScrambler, DecodeAcceptsLowerCaseDigits) {
    std::string stored = EncodeProfileValue(std::string("MP4 video"));
    std::string lower;
    for (char c : stored)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    EXPECT_EQ(DecodeProfileValue(lower), "MP4 video");
}

TEST(ProfileScrambler, DecodeRejectsTextThatIsNotWholeHexGroups) {
    std::string good = EncodeProfileValue(std::string("ab"));
    // "ab" is stored as eight digits, so seven and nine break the grouping. The last three are
    // four characters long and would pass a lenient number parser that allows a sign, a space or a
    // "0x" prefix.
    for (std::string bad : {good.substr(0, 7), good + "1", std::string("12G4"), std::string("+123"),
                            std::string(" 123"), std::string("0x12")})
        EXPECT_THROW(DecodeProfileValue(bad), ProfileCatalogueException) << bad;
}

TEST(ProfileScrambler, DecodeRejectsAnUnpairedSurrogate) {
    std::string stored = EncodeProfileValue(std::u16string(1, char16_t(0xD800)));
    // The same stored value is valid as units and fails only in the conversion to UTF-8.
    EXPECT_EQ(DecodeProfileUnits(stored), std::u16string(1, char16_t(0xD800)));
    EXPECT_THROW(DecodeProfileValue(stored), ProfileCatalogueException);
}

TEST(ProfileScrambler, EncodeRejectsNulAndInvalidUtf8) {
    // The explicit length of 3 carries the zero past the constructor, which would otherwise stop
    // at "a". "\xC3" below is a UTF-8 lead byte without its continuation.
    EXPECT_THROW(EncodeProfileValue(std::u16string(u"a\0b", 3)), std::invalid_argument);
    EXPECT_THROW(EncodeProfileValue(std::string("a\0b", 3)), std::invalid_argument);
    EXPECT_THROW(EncodeProfileValue(std::string("\xC3")), std::invalid_argument);
}

} // namespace
} // namespace lumavid

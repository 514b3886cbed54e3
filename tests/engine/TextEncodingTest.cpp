/*
 * Converts text between UTF-8, UTF-16LE and named 8-bit charsets, and checks that what cannot be
 * converted leaves a visible mark. Malformed input is decoded to U+FFFD, while encoding to a
 * charset that lacks a character writes a question mark. SurvivesCharset answers beforehand
 * whether a name would get through unchanged.
 */
#include "base/TextEncoding.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

using namespace std::string_literals;

// U+FFFD, the replacement character, in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextEncoding, Utf16RoundTripCoversBmpAndSupplementaryPlanes) {
    const std::string text = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xAC"; // A é 中 🎬
    const std::string bytes = Utf8ToUtf16LE(text);
    // The s suffix keeps the zero bytes, where a plain literal would end at the first. The last
    // character, U+1F3AC, becomes the surrogates D83C and DFAC, each stored low byte first.
    EXPECT_EQ(bytes, "A\0\xE9\0\x2D\x4E\x3C\xD8\xAC\xDF"s);
    EXPECT_EQ(Utf16LEToUtf8(bytes), text);
}

TEST(TextEncoding, InvalidInputIsReplacedNeverDropped) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string expected;
    };
    // Each offending byte gets its own replacement, not each sequence: the overlong slash C0 AF
    // gives two.
    const Case cases[] = {
        {"stray continuation", "a\x80z", "a" + kReplacement + "z"},
        {"truncated sequence at end", "a\xE4\xB8", "a" + kReplacement + kReplacement},
        {"overlong slash", "\xC0\xAF", kReplacement + kReplacement},
        {"encoded surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80",
         kReplacement + kReplacement + kReplacement + kReplacement},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(IsValidUtf8(c.utf8)) << c.what;
        EXPECT_EQ(Utf16LEToUtf8(Utf8ToUtf16LE(c.utf8)), c.expected) << c.what;
    }
    // The unit after the unpaired D800 is kept: z is not swallowed as its missing half.
    EXPECT_EQ(Utf16LEToUtf8("\x00\xD8z\0"s), kReplacement + "z") << "unpaired high surrogate";
    EXPECT_EQ(Utf16LEToUtf8("\x00\xDC"s), kReplacement) << "lone low surrogate";
    EXPECT_EQ(Utf16LEToUtf8("a\0b"s), "a") << "odd final byte dropped";
    EXPECT_TRUE(IsValidUtf8(""));
}

TEST(TextEncoding, EightBitCharsetConversions) {
    const std::string latin1 = "caf\xE9";
    EXPECT_EQ(CharsetToUtf8(latin1, "ISO-8859-1"), "caf\xC3\xA9");
    EXPECT_EQ(Utf8ToCharset("caf\xC3\xA9", "ISO-8859-1"), latin1);
    EXPECT_EQ(CharsetToUtf8("\x80", "CP1252"), "\xE2\x82\xAC"); // euro sign
    EXPECT_EQ(CharsetToUtf8("a\x81z", "CP1252"), "a" + kReplacement + "z") << "undefined byte";
    // One question mark stands for the whole character, not for each of its three bytes.
    EXPECT_EQ(Utf8ToCharset("a\xE4\xB8\xADz", "ISO-8859-1"), "a?z");
    // An unknown charset is no failure: ASCII passes through and the other byte is replaced.
    EXPECT_EQ(CharsetToUtf8("a\xFFz", "no-such-charset"), "a" + kReplacement + "z");
    EXPECT_EQ(CharsetToUtf8("\xC3\xA9", "utf8"), "\xC3\xA9");
}

TEST(TextEncoding, SurvivesCharsetTellsWhetherANameNeedsUnicode) {
    // This is the name glibc reports for plain ASCII in the C locale.
    EXPECT_TRUE(SurvivesCharset("plain.avi", "ANSI_X3.4-1968"));
    EXPECT_FALSE(SurvivesCharset("caf\xC3\xA9.avi", "ANSI_X3.4-1968"));
    EXPECT_TRUE(SurvivesCharset("caf\xC3\xA9.avi", "ISO-8859-1"));
    EXPECT_FALSE(SurvivesCharset("\xE4\xB8\xAD.avi", "ISO-8859-1"));
    EXPECT_TRUE(SurvivesCharset("\xE4\xB8\xAD.avi", "UTF-8"));
    // Even with UTF-8 as the charset, a name that is not valid UTF-8 does not survive.
    EXPECT_FALSE(SurvivesCharset("bad\xFF.avi", "UTF-8"));
}

TEST(TextEncoding, LocaleCharsetNamesTheCurrentLocale) {
    EXPECT_FALSE(LocaleCharset().empty());
    // Plain ASCII keeps the expected result the same whichever usual locale the tests run in.
    EXPECT_EQ(CharsetToUtf8("abc"), "abc");
}

} // namespace
} // namespace lumavid

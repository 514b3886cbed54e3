/*
 * Checks how a catalogue cell is split into output options, first with every field filled and then
 * with fields that are empty, malformed or absent, which must fall back to defaults without an
 * error.
 */
#include "core/profiles/ProfileOptions.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

// The first two fields are section and key; the item's own value starts at the third. Several
// lists after "+" begin with something other than the chosen value, such as "Original|25" against
// 25, so reading from the wrong side of "+" would show.
const char* const kPhoneCell =
    "Phones||Phone MP4||Phone MP4||MPEG-4 video for phones||3&MP4@320*240&mpeg4&25&384&48000&aac&"
    "1&96.5+Original|320*240&mpeg4|h264&Original|25&384|768&44100|48000&aac&1|2&96|128";

TEST(ParseProfileOptions, ReadsEveryFieldOfAFullCell) {
    const TOutputProfileOptions p = ParseProfileOptions(kPhoneCell);
    EXPECT_EQ(p.FileFormats, "MPEG-4 video for phones");
    EXPECT_EQ(p.Formats, "MP4");
    EXPECT_EQ(p.V_Resolution, "320*240");
    EXPECT_EQ(p.V_Encoder, "mpeg4");
    EXPECT_EQ(p.V_FrameRate, "25");
    EXPECT_EQ(p.V_BitRate, 384);
    EXPECT_EQ(p.A_SampleRate, 48000);
    EXPECT_EQ(p.A_Encoder, "aac");
    EXPECT_EQ(p.A_Channel, 1);
    EXPECT_DOUBLE_EQ(p.A_BitRate, 96.5);
}

TEST(ParseProfileOptions, EmptyAndMalformedFieldsTakeTheirDefaults) {
    const TOutputProfileOptions defaults;
    struct Case {
        const char* cell;
        TOutputProfileOptions expected;
    };
    // Expected results start from default-constructed options, so a case states just the fields
    // that differ and the default numbers are not repeated here.
    auto with = [&](auto change) {
        TOutputProfileOptions p = defaults;
        change(p);
        return p;
    };
    // In the second case "abc", "x" and "fast" are not numbers and 300 is not accepted as a
    // channel count, so all four fields keep their defaults while the text fields around them are
    // still read.
    const Case cases[] = {
        // "Original" and empty size and rate, empty numbers, no "+" at the end.
        {"S||K||T||Audio||1&MP3@Original&&Original&&&mp3&&128", with([](auto& p) {
             p.FileFormats = "Audio";
             p.Formats = "MP3";
             p.A_Encoder = "mp3";
         })},
        {"S||K||T||C||1&AVI@640x480&xvid&25&abc&x&mp3&300&fast+", with([](auto& p) {
             p.FileFormats = "C";
             p.Formats = "AVI";
             p.V_Resolution = "640x480";
             p.V_Encoder = "xvid";
             p.V_FrameRate = "25";
             p.A_Encoder = "mp3";
         })},
        {"", defaults},
        {"S||K||T", defaults},
        // Missing "@": Formats is empty and the scan goes on from the same place.
        {"S||K||T||C||1&MP4&&&&&&&+", with([](auto& p) {
             p.FileFormats = "C";
             p.V_Resolution = "MP4";
         })},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseProfileOptions(c.cell), c.expected) << c.cell;
}

} // namespace
} // namespace lumavid

/*
 * Checks how the values in a profile's cell become the texts and choice lists of the edit boxes,
 * how edited texts are checked, and how they are written back. Reading takes the values before "+"
 * and the lists after it; writing replaces the values and leaves the rest of the cell alone. A
 * cell read and written without an edit must therefore come back unchanged, even with missing
 * lists or odd values.
 */
#include "core/profiles/ProfileValues.h"

#include "core/profiles/ProfileOptions.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

using Strings = std::vector<std::string>;

// Values and lists come in the same order, split by "&", with "|" between the choices of a list.
// Several lists hold empty entries on purpose.
const std::string Phone =
    "Phones||Phone MP4||Phone MP4||MPEG-4 video for phones||3&MP4@320*240&mpeg4&Original&384&"
    "44100&aac&2&128+Original|320*240||480*320&mpeg4|h264|&Original||25|30&384|768|&44100|48000&"
    "aac|&1|2&96|128";

TEST(ProfileValues, ReadFillsTheBoxesFromTheChoiceListsAndTheValues) {
    const TProfileEditValues v = ReadProfileValues(Phone, false);
    // Empty entries: dropped from sizes and rates, only a trailing one from video encoders and
    // video bit rates, kept elsewhere.
    EXPECT_EQ(v.Resolution, (TProfileField{{"Original", "320*240", "480*320"}, "320*240"}));
    // Encoders are shown in upper case though the cell holds "mpeg4"; writing turns them back.
    EXPECT_EQ(v.VEncoder, (TProfileField{{"MPEG4", "H264"}, "MPEG4"}));
    EXPECT_EQ(v.FrameRate, (TProfileField{{"Original", "25", "30"}, "Original"}));
    EXPECT_EQ(v.VBitRate, (TProfileField{{"384", "768"}, "384"}));
    EXPECT_EQ(v.SampleRate, (TProfileField{{"44100", "48000"}, "44100"}));
    EXPECT_EQ(v.AEncoder, (TProfileField{{"AAC", ""}, "AAC"}));
    EXPECT_EQ(v.Channel, "2");
    // The shown text is the stored value, 128, not the first choice.
    EXPECT_EQ(v.ABitRate, (TProfileField{{"96", "128"}, "128"}));
    EXPECT_TRUE(v.HasVideo());
    EXPECT_FALSE(v.FreeText);
}

TEST(ProfileValues, ValuesOutsideTheListsAreShownAndKept) {
    const std::string cell = "S||K||K||C||0&AVI@640*360&XviD&&&22050&mp3&x&256+320*240&divx&25&"
                             "800&44100&mp3&1|2&128";
    const TProfileEditValues v = ReadProfileValues(cell, true);
    // A stored value its list lacks is put in front of the choices, so it can be shown and picked
    // again.
    EXPECT_EQ(v.Resolution, (TProfileField{{"640*360", "320*240"}, "640*360"}));
    EXPECT_EQ(v.VEncoder, (TProfileField{{"XVID", "DIVX"}, "XVID"}));
    // Empty values show the first entry; a channel count that does not read is stereo.
    EXPECT_EQ(v.FrameRate.Text, "25");
    // The stored bit rate is empty, so the box shows the list's first entry, 800.
    EXPECT_EQ(v.VBitRate.Text, "800");
    EXPECT_EQ(v.SampleRate, (TProfileField{{"22050", "44100"}, "22050"}));
    EXPECT_EQ(v.Channel, "2");
    EXPECT_EQ(v.ABitRate, (TProfileField{{"256", "128"}, "256"}));
}

TEST(ProfileValues, AudioOnlyProfilesHaveNoVideoGroupAndPassEveryCheck) {
    const std::string cell = "Audio||MP3||MP3||MP3 audio||15&MP3@&&&0&44100&mp3&6&192+&&&&44100&"
                             "mp3&1|2&128|192";
    TProfileEditValues v = ReadProfileValues(cell, false);
    EXPECT_FALSE(v.HasVideo());
    EXPECT_EQ(v.Channel, "6"); // kept as stored, not lost or shifted
    // Without video the size is never used, so even this text is no fault.
    v.Resolution.Text = "nonsense";
    EXPECT_EQ(CheckProfileValues(v), TProfileValueFault::None);
    // Uses a fresh read, as v was spoiled above; the bit rate 0 and the six channels survive.
    EXPECT_EQ(WriteProfileValues(cell, ReadProfileValues(cell, false)), cell);
}

TEST(ProfileValues, WriteReplacesOnlyTheValues) {
    TProfileEditValues v = ReadProfileValues(Phone, false);
    // "Original" is written as an empty value, so the text below has nothing between "@" and
    // "&h264".
    v.Resolution.Text = "Original";
    v.VEncoder.Text = "H264";
    v.FrameRate.Text = "30000/1001";
    v.VBitRate.Text = "768";
    v.SampleRate.Text = "48000";
    v.AEncoder.Text = "AAC";
    v.Channel = "1";
    v.ABitRate.Text = "96";
    const std::string written = WriteProfileValues(Phone, v);
    EXPECT_EQ(written, "Phones||Phone MP4||Phone MP4||MPEG-4 video for phones||3&MP4@&h264&"
                       "30000/1001&768&48000&aac&1&96" +
                           Phone.substr(Phone.find('+')));
    // The written cell must also be readable by the parser of the options, which gives the size as
    // an empty string.
    TOutputProfileOptions parsed = ParseProfileOptions(written);
    EXPECT_EQ(parsed.V_Encoder, "h264");
    EXPECT_EQ(parsed.V_Resolution, "");
    EXPECT_EQ(parsed.A_Channel, 1);
    EXPECT_EQ(parsed.A_BitRate, 96);
    EXPECT_EQ(ReadProfileValues(written, false).VEncoder.Text, "H264");
}

TEST(ProfileValues, CheckRefusesSizesAndRatesTheEncodersCannotTake) {
    struct TCase {
        const char* Resolution;
        const char* FrameRate;
        TProfileValueFault Fault;
    };
    // A size is exactly "Original" or two positive numbers joined by "*"; 321*240 fails for its
    // odd width. A rate is "Original", a positive decimal with a point, or a fraction such as
    // 30000/1001 without a zero below. "25&1" would add a value to the cell and shift those after
    // it.
    const TCase cases[] = {
        {"Original", "Original", TProfileValueFault::None},
        {"320*240", "29.97", TProfileValueFault::None},
        {"1920*1080", "30000/1001", TProfileValueFault::None},
        {"320x240", "25", TProfileValueFault::Resolution},
        {"320*abc", "25", TProfileValueFault::Resolution},
        {"321*240", "25", TProfileValueFault::Resolution},
        {"320*0", "25", TProfileValueFault::Resolution},
        {"-320*240", "25", TProfileValueFault::Resolution},
        {"+320*240", "25", TProfileValueFault::Resolution},
        {"320*240*2", "25", TProfileValueFault::Resolution},
        {"", "25", TProfileValueFault::Resolution},
        {"original", "25", TProfileValueFault::Resolution},
        {"320*240", "0", TProfileValueFault::FrameRate},
        {"320*240", "-25", TProfileValueFault::FrameRate},
        {"320*240", "abc", TProfileValueFault::FrameRate},
        {"320*240", "", TProfileValueFault::FrameRate},
        {"320*240", "29,97", TProfileValueFault::FrameRate},
        {"320*240", "30000/0", TProfileValueFault::FrameRate},
        {"320*240", "/1001", TProfileValueFault::FrameRate},
        {"320*240", "25&1", TProfileValueFault::FrameRate},
    };
    // Only size and rate vary; the other boxes keep what Phone gave, so a fault comes from these
    // two.
    TProfileEditValues v = ReadProfileValues(Phone, true);
    for (const TCase& c : cases) {
        v.Resolution.Text = c.Resolution;
        v.FrameRate.Text = c.FrameRate;
        EXPECT_EQ(CheckProfileValues(v), c.Fault) << c.Resolution << " " << c.FrameRate;
    }
}

TEST(ProfileValues, CellsWithoutChoiceListsOrValuesStayReadable) {
    const std::string noLists = "S||K||K||C||1&MP4@320*240&mpeg4&25&384&44100&aac&2&128";
    const TProfileEditValues v = ReadProfileValues(noLists, false);
    // With no "+" part the choices stay empty: here the stored value is shown but not added to
    // them.
    EXPECT_EQ(v.Resolution, (TProfileField{{}, "320*240"}));
    EXPECT_EQ(WriteProfileValues(noLists, v), noLists);
    // An empty cell reads as untouched start values instead of failing.
    EXPECT_EQ(ReadProfileValues("", false), TProfileEditValues{});
}

} // namespace
} // namespace lumavid

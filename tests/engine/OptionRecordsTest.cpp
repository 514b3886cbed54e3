/*
 * Checks the plain option records and their text form, without a converter or codec library. A
 * text of name=value lines is split into ordered pairs, which can be picked out by group, or
 * turned into an input or output record whose known names fill fields. Resetting a record brings
 * back its "not set" markers, and the last test converts local date values to Unix seconds under a
 * chosen time zone.
 */
#include "engine/options/OptionRecords.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

using Options = std::vector<TExtOption>;

TEST(ExtOptions, LineBreaksAndTheCrlfMarkerSplitAlike) {
    const Options expected = {{"b", "800000"}, {"ab", "128000"}};
    // The last text shows that empty lines vanish and that white space around the whole text is
    // trimmed.
    for (const char* text :
         {"b=800000<CRLF>ab=128000", "b=800000\r\nab=128000", "b=800000\nab=128000",
          "b=800000\rab=128000", "  \r\n b=800000\r\n\r\nab=128000<CRLF>\n  "})
        EXPECT_EQ(SplitExtOptions(text), expected) << text;
}

TEST(ExtOptions, NamesAreLoweredValuesKeptAsWritten) {
    // A line is split at its first equals sign, so the second value keeps its own " = x". A line
    // without one gets an empty value, and "=v" an empty name.
    EXPECT_EQ(SplitExtOptions("VCODEC=MPEG4\nTarget=PAL-DV = x\nNoValue\n=v"),
              (Options{{"vcodec", "MPEG4"}, {"target", "PAL-DV = x"}, {"novalue", ""}, {"", "v"}}));
    // Only the whole text is trimmed, not its lines.
    EXPECT_EQ(SplitExtOptions("b=1 <CRLF> AB=2"), (Options{{"b", "1 "}, {" ab", "2"}}));
}

TEST(ExtOptions, GroupsSelectLinesInOrder) {
    // The newaudio line does not open a section: lines after it are still sorted by their own
    // names, so g=12 joins b=1 in ogOther.
    const std::string text = "vcodec=mpeg4<CRLF>b=1<CRLF>newaudio<CRLF>vpre=hq<CRLF>s=640x480"
                             "<CRLF>vfilters=vflip<CRLF>ACODEC=mp2<CRLF>spre=x<CRLF>g=12";
    EXPECT_EQ(ExtOptionsOfGroup(text, ogCodec), (Options{{"vcodec", "mpeg4"}, {"acodec", "mp2"}}));
    EXPECT_EQ(ExtOptionsOfGroup(text, ogOther), (Options{{"b", "1"}, {"g", "12"}}));
    EXPECT_EQ(ExtOptionsOfGroup(text, ogPreset), (Options{{"vpre", "hq"}, {"spre", "x"}}));
    EXPECT_EQ(ExtOptionsOfGroup(text, ogNewStream), (Options{{"newaudio", ""}}));
    EXPECT_EQ(ExtOptionsOfGroup(text, ogFrameSize), (Options{{"s", "640x480"}}));
    EXPECT_EQ(ExtOptionsOfGroup(text, ogFilters), (Options{{"vfilters", "vflip"}}));
    EXPECT_TRUE(ExtOptionsOfGroup("", ogOther).empty());
}

TEST(OptionRecords, ResetOutputKeepsTheCallersFields) {
    // The first four fields set here must survive the reset; the other four must return to their
    // "not set" values.
    TOutputOptions o;
    o.FinalFileName = "/out/a.mp4";
    o.AddImgEnabled = true;
    o.FBitmapImg = std::make_shared<TBitmap>(2, 2);
    o.AddTextFontStyle = fsBold;
    o.AudioVolume = 0;
    o.CropTop = 8;
    o.Info.Year = 2001;
    o.TargetType = ttDVD;
    ResetOutputOptions(o);
    EXPECT_EQ(o.FinalFileName, "/out/a.mp4");
    EXPECT_TRUE(o.AddImgEnabled);
    EXPECT_NE(o.FBitmapImg, nullptr);
    EXPECT_EQ(o.AddTextFontStyle, fsBold);
    EXPECT_EQ(o.AudioVolume, -1);
    EXPECT_EQ(o.CropTop, -1);
    EXPECT_EQ(o.Info.Year, -1);
    EXPECT_EQ(o.Info.TimeStamp, -1.0);
    EXPECT_EQ(o.TargetType, ttIgnore);
    EXPECT_EQ(o.NormDefault, ntPAL);
    EXPECT_EQ(o.VideoSyncMethod, -1);
    // Times use a marker of their own for "not set", unlike the -1 of the number fields.
    EXPECT_EQ(o.TimeStart, kNoTimestamp);

    TInputOptions in;
    in.ProgramID = 3;
    in.TimeStart = 5;
    ResetInputOptions(in);
    EXPECT_EQ(in.ProgramID, -1);
    EXPECT_EQ(in.TimeStart, kNoTimestamp);
}

TEST(OptionRecords, TargetAndNormTexts) {
    EXPECT_STREQ(TargetPresetName(ttSVCD), "svcd");
    EXPECT_STREQ(TargetPresetName(ttIgnore), "");
    EXPECT_STREQ(NormText(ntNTSC), "ntsc");
    // A number cast to the type falls back to "auto". The default norm has no such text, so ntAuto
    // gives "ntsc" there.
    EXPECT_STREQ(NormText(TOptionNormType(7)), "auto");
    EXPECT_STREQ(NormDefaultText(ntPAL), "pal");
    EXPECT_STREQ(NormDefaultText(ntAuto), "ntsc");
}

TEST(OptionRecords, InputTextForm) {
    // A known name is recognised in any case, stored in its field and taken out of ExtOptions. The
    // remaining lines are written back with lower-case names, each ended by a newline.
    const TInputOptions in = InputOptionsFromText("TIMESTART=2500000<CRLF>f=mpeg<CRLF>Acodec=mp3");
    EXPECT_EQ(in.TimeStart, 2500000);
    EXPECT_EQ(in.ExtOptions, "f=mpeg\nacodec=mp3\n");
    EXPECT_EQ(InputOptionsFromText("TimeStart=soon").TimeStart, kNoTimestamp);
}

TEST(OptionRecords, OutputTextForm) {
    // Output records differ from input ones: ExtOptions keeps the text unchanged, including the
    // lines that also filled fields.
    const std::string text = "Join\r\nTimeLength=30000000\r\nvcodec=mpeg4";
    const TOutputOptions o = OutputOptionsFromText(text);
    EXPECT_TRUE(o.Join);
    EXPECT_EQ(o.TimeLength, 30000000);
    EXPECT_FALSE(o.CustomHook);
    EXPECT_EQ(o.TimeStart, kNoTimestamp);
    EXPECT_EQ(o.ExtOptions, text);
    EXPECT_EQ(o.AudioVolume, -1);

    const TOutputOptions flags =
        OutputOptionsFromText("hook=0<CRLF>maxrecordingtime<CRLF>TimeStart=12<CRLF>TimeLength=x");
    // The presence of the name switches the flag on; the value 0 in "hook=0" does not switch it
    // off.
    EXPECT_TRUE(flags.CustomHook);
    EXPECT_TRUE(flags.UseMaxRecordingTime);
    EXPECT_EQ(flags.TimeStart, 12);
    EXPECT_EQ(flags.TimeLength, kNoTimestamp);
    EXPECT_TRUE(OutputOptionsFromText("CustomHook").CustomHook);
}

// Runs the body with TZ set to zone, restoring the previous zone afterwards.
template <typename Body> void InZone(const char* zone, Body body) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("TZ", zone, 1);
    tzset();
    body();
    // A variable that was unset must be removed again, since an empty TZ is not the same as none.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(OptionRecords, DateTimeToUnixSecondsUsesTheOffsetInForce) {
    // 2009-01-15 12:00 and 2009-07-15 12:00 as days since 1899-12-30.
    const double winterNoon = 39828.5, summerNoon = 40009.5;
    InZone("UTC0", [&] {
        // 25569 is the number of days from 1899-12-30 to 1970-01-01.
        EXPECT_EQ(DateTimeToUnixSeconds(25569.0), 0);
        EXPECT_EQ(DateTimeToUnixSeconds(winterNoon), 1232020800);
        EXPECT_EQ(DateTimeToUnixSeconds(25569.0 + 1.4 / 86400), 1) << "rounded to the second";
    });
    // The rule gives one hour ahead of UTC in winter and two from the last Sunday of March to the
    // last Sunday of October. The input is local time, so noon is 11:00 UTC in January and 10:00
    // UTC in July.
    InZone("CET-1CEST,M3.5.0,M10.5.0/3", [&] {
        EXPECT_EQ(DateTimeToUnixSeconds(winterNoon), 1232020800 - 3600);
        EXPECT_EQ(DateTimeToUnixSeconds(summerNoon), 1247659200 - 7200);
    });
}

} // namespace
} // namespace lumavid

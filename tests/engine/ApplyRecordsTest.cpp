/*
 * Applies filled option records to the fixture's converter and checks the option state that
 * results, read through S() and CodecOpts(). The state stays in C from one application to the
 * next, so a test that applies more than once either resets it in between or builds on what the
 * earlier call left. Most cases pin down an order: which of target, codec, preset, ExtOptions and
 * record field has the last word.
 */
#include "ConverterTestFixture.h"

#include <ctime>

namespace lumavid::test {
namespace {

using ApplyRecords = ConverterTest;

TEST_F(ApplyRecords, ExtOptionsLinesInEveryLineBreakForm) {
    for (const char* text :
         {"b=800000<CRLF>ab=128000", "b=800000\r\nab=128000", "b=800000\nab=128000\n"}) {
        // Without the reset, the rates parsed from the first text would still satisfy the checks
        // for the other two.
        C.ResetOptionState();
        TOutputOptions options;
        options.ExtOptions = text;
        C.ApplyOutputRecord(options);
        EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->bit_rate, 800000) << text;
        EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_AUDIO)->bit_rate, 128000) << text;
    }
}

TEST_F(ApplyRecords, NamesAreLowerCasedValuesKept) {
    TOutputOptions options;
    // The first equals sign ends the option name; the rest, Title=Mixed Case, is itself a name and
    // value pair, so the stored value is what follows the second one.
    options.ExtOptions = "VCODEC=mpeg4\nMetaData=Title=Mixed Case";
    C.ApplyOutputRecord(options);
    EXPECT_EQ(S().Fvideo_codec_name, "mpeg4");
    ASSERT_EQ(S().Fmetadata.size(), 1u);
    EXPECT_EQ(S().Fmetadata[0].second, "Mixed Case");
}

TEST_F(ApplyRecords, RecordFieldsWinOverExtOptions) {
    TOutputOptions options;
    options.VideoBitrate = 500000;
    options.FrameSize = "320x240";
    // Zero counts as a set volume, since -1 is the unset value; it therefore has to beat vol=300.
    options.AudioVolume = 0;
    options.AudioCodec = "mp2";
    options.ExtOptions = "vb=900000\ns=640x480\nvol=300\nacodec=ac3";
    C.ApplyOutputRecord(options);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->bit_rate, 500000);
    EXPECT_EQ(S().Fframe_width, 320);
    EXPECT_EQ(S().Fframe_height, 240);
    EXPECT_EQ(S().Faudio_volume, 0);
    EXPECT_EQ(S().Faudio_codec_name, "mp2");
    // A record bit rate is set without the low bit-rate warning.
    EXPECT_FALSE(Logged(llWarning, "WARNING: The bitrate parameter is set too low. It takes "
                                   "bits/s as argument, not kbits/s"));
}

TEST_F(ApplyRecords, UnsetFieldsLeaveTheState) {
    TOutputOptions options; // AudioVolume -1, crops and pads -1, no codecs
    // Puts a size into the state first, so that the empty FrameSize of the record can be seen to
    // leave it alone.
    C.ParseOption("s", "640x480");
    C.ApplyOutputRecord(options);
    EXPECT_EQ(S().Faudio_volume, 256);
    EXPECT_EQ(S().Fframe_height, 480);
    EXPECT_FALSE(S().Fvideo_codec_name);
    EXPECT_EQ(S().Frec_timestamp, 0); // Info.TimeStamp -1: no time stamp
    EXPECT_EQ(S().Fpadcolor, (std::array<uint8_t, 3>{0, 128, 128})); // PadColor black
}

TEST_F(ApplyRecords, CropsReferToTheInputAndTheSizeToTheOutput) {
    C.ParseOption("s", "640x480");
    TOutputOptions options;
    options.CropTop = 40;
    options.FrameSize = "320x240";
    // Checked against the 480 lines set above, which 500 exceeds by itself, and not against the
    // 240 of FrameSize.
    options.ExtOptions = "cropbottom=500";
    EXPECT_EQ(ErrorOf([&] { C.ApplyOutputRecord(options); }),
              "Vertical crop dimensions are outside the range of the original image.\n"
              "Remember to crop first and scale second.");
    // Sets the input size again, as the call that raised may have stopped partway. The crop of 40
    // then fits, and the height ends at the full 240 because the output size is not reduced by the
    // crop.
    C.ParseOption("s", "640x480");
    options.ExtOptions.clear();
    C.ApplyOutputRecord(options);
    EXPECT_EQ(S().Fframe_topBand, 40);
    EXPECT_EQ(S().Fframe_height, 240);
}

TEST_F(ApplyRecords, PresetsComeAfterTheCodecsAndTargetsFirst) {
    TOutputOptions options;
    options.VideoCodec = "libx264";
    options.VideoPreset = "hq";
    options.ExtOptions = "refs=2"; // the ogOther pass follows the preset
    C.ApplyOutputRecord(options);
    // The value 8 is given nowhere in the record, so it shows that the preset was loaded.
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->me_subpel_quality, 8);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->refs, 2);

    C.ResetOptionState();
    TOutputOptions dvd;
    dvd.TargetType = ttDVD;
    EXPECT_EQ(ErrorOf([&] { C.ApplyOutputRecord(dvd); }), ""); // no video rate: the default norm
    dvd.NormType = ntPAL;
    // The target is applied before the record's own fields, so this rate replaces the one the
    // target brings, while the height of 576 still comes from the PAL norm.
    dvd.VideoBitrate = 4000000;
    C.ApplyOutputRecord(dvd);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->bit_rate, 4000000);
    EXPECT_EQ(S().Fframe_height, 576);
}

TEST_F(ApplyRecords, TimesTagsAndStreamInfo) {
    TOutputOptions options;
    // Times are in microseconds: 30000000 is 30 s.
    options.TimeLength = 30000000;
    options.TimeStart = 2000000;
    options.AudioTag = "mp4a";
    // Zero asks for the current time, unlike -1, which sets none; the check allows 5 s for the
    // clock to move on.
    options.Info.TimeStamp = 0;
    options.Info.Year = 2009;
    options.Info.Title = "T";
    options.UseMaxRecordingTime = true;
    C.ApplyOutputRecord(options);
    EXPECT_EQ(S().Frecording_time, 30000000);
    EXPECT_EQ(C.TotalOutputDuration(), 30000000);
    EXPECT_EQ(S().Fstart_time, 2000000);
    EXPECT_EQ(S().Faudio_codec_tag, MKTAG('m', 'p', '4', 'a'));
    EXPECT_NEAR(double(S().Frec_timestamp), double(std::time(nullptr)), 5);
    EXPECT_TRUE(C.MaxRecordingTime());
    // Comparing whole vectors also fixes the order, year before title, and that the number is
    // stored as text.
    const std::vector<std::pair<std::string, std::string>> tags{{"year", "2009"}, {"title", "T"}};
    EXPECT_EQ(S().Fmetadata, tags);

    options.VideoTag = "DIV";
    EXPECT_EQ(ErrorOf([&] { C.ApplyOutputRecord(options); }),
              "video tag parameter must be 4 chars");
}

TEST_F(ApplyRecords, InputRecordOrder) {
    TInputOptions input;
    input.ExtOptions = "vcodec=h264\nitsoffset=1.5";
    input.FileFormat = "mpeg";
    input.TimeStart = 5000000;
    input.ProgramID = 3;
    C.ApplyInputRecord(input, false);
    EXPECT_EQ(S().Fvideo_codec_name, "h264");
    EXPECT_EQ(S().Finput_ts_offset, 1500000);
    EXPECT_EQ(S().Flast_asked_format, "mpeg");
    EXPECT_EQ(S().Fstart_time, 5000000);
    EXPECT_EQ(S().Fopt_programid, 3);

    // Clears the h264 left by the first pass, which would otherwise hide whether the codec was
    // skipped.
    C.ResetOptionState();
    C.ApplyInputRecord(input, true); // an inserted task skips the codec pass
    EXPECT_FALSE(S().Fvideo_codec_name);
    EXPECT_EQ(S().Finput_ts_offset, 1500000);
}

} // namespace
} // namespace lumavid::test

/*
 * Checks how the settings of a single job turn into the records for the output and the input. The
 * fixture fixes one AVI profile and one input file; a test changes the job held inside the build
 * input and then calls Output, which runs a complete build each time. Nothing is cached between
 * calls, so a test can change a field and compare a second result with the first. Clip ranges are
 * checked on both records, since the start travels with the input and the length with the output.
 */
#include "core/jobs/OptionBuilder.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

class OptionBuilderSettings : public ::testing::Test {
protected:
    OptionBuilderSettings() {
        input.Profile =
            ParseProfileOptions("S||K||T||avi||1&AVI@320*240&xvid&25&500&44100&mp3&2&128+");
        input.Input.FileName = "/in/movie.avi";
        input.OutputFolder = "/out";
    }
    TOutputOptions Output() { return GetOutputOptions(input).Options; }
    TOutFileSet& job = input.Job;
    OptionBuildInput input;
};

// Sizes are cut towards zero to an even number: 7 gives 6, -3 gives -2 and 9 gives 8. Text that is
// no number, empty text and sides left unset give 0.
TEST_F(OptionBuilderSettings, CropAndPadAreEvenIntegers) {
    job.CropOn = true;
    job.CropTop = "7";
    job.CropBottom = "-3";
    job.CropLeft = "abc";
    job.CropRight = "";
    job.PadOn = true;
    job.PadTop = "16";
    job.PadBottom = "9";
    const TOutputOptions r = Output();
    EXPECT_EQ((std::array{r.CropTop, r.CropBottom, r.CropLeft, r.CropRight}),
              (std::array{6, -2, 0, 0}));
    EXPECT_EQ((std::array{r.PadTop, r.PadBottom, r.PadLeft, r.PadRight}),
              (std::array{16, 8, 0, 0}));
    EXPECT_EQ(r.PadColor, 0u);

    // Switched off, each side reads -1 and not 0, so a crop that is off can be told from a crop of
    // nothing. The texts stay in the job and are ignored.
    job.CropOn = job.PadOn = false;
    const TOutputOptions cleared = Output();
    EXPECT_EQ((std::array{cleared.CropTop, cleared.CropBottom, cleared.CropLeft, cleared.CropRight,
                          cleared.PadTop, cleared.PadBottom, cleared.PadLeft, cleared.PadRight}),
              (std::array{-1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST_F(OptionBuilderSettings, VideoFilterChain) {
    struct Case {
        bool vflip, hflip, negate, scale, rotate, setpts;
        const char *scaleText, *rotateText, *ptsText;
        const char* expected;
    };
    // The filters come out in a fixed order, flips first and setpts last. Blanks around the texts
    // are trimmed; a blank scale or timestamp text adds no filter at all, while an angle that is
    // no number becomes 45. In the last row the texts are filled but the boxes are off, so the
    // chain is empty.
    const Case cases[] = {
        {true, false, true, true, false, false, "320:240", "", "", "vflip,negate,scale=320:240"},
        {true, true, true, true, true, true, " 640:480 ", "90", " 0.5*PTS ",
         "vflip,hflip,negate,scale=640:480,rotate=90,setpts=0.5*PTS"},
        {false, false, false, false, true, false, "", " 30 ", "", "rotate=30"},
        {false, false, false, false, true, false, "", "x", "", "rotate=45"},
        {false, false, false, true, false, true, "  ", "", "", ""},
        {false, false, false, false, false, false, "320:240", "30", "2*PTS", ""},
    };
    for (const Case& c : cases) {
        job.FlipVertical = c.vflip;
        job.FlipHorizontal = c.hflip;
        job.Negate = c.negate;
        job.ScaleOn = c.scale;
        job.RotateOn = c.rotate;
        job.TimestampsOn = c.setpts;
        job.ScaleSize = c.scaleText;
        job.RotateAngle = c.rotateText;
        job.TimestampExpression = c.ptsText;
        EXPECT_EQ(Output().VideoFilters, c.expected);
    }
}

TEST_F(OptionBuilderSettings, ClipOnlyForAValidRange) {
    struct Case {
        bool box;
        std::int64_t start, end;
        bool active;
    };
    // A range counts when the box is on and the end lies after the start, so 0..0 is no clip. A
    // negative start is accepted: -2000000..1 has a length of 2000001.
    const Case cases[] = {
        {true, 1'000'000, 4'000'000, true},
        {true, 5'000'000, 2'000'000, false},
        {true, 0, 0, false},
        {false, 1'000'000, 4'000'000, false},
        {true, -2'000'000, 1, true},
    };
    for (const Case& c : cases) {
        job.TrimOn = c.box;
        job.TrimStart = c.start;
        job.TrimEnd = c.end;
        const TOutputOptions r = Output();
        const TInputOptions in = GetInputOptions(input);
        EXPECT_EQ(r.EnableClipped, c.active) << c.start << ".." << c.end;
        EXPECT_EQ(r.TimeLength, c.active ? c.end - c.start : kNoTimestamp);
        EXPECT_EQ(in.TimeStart, c.active ? c.start : kNoTimestamp);
        // The start belongs to the input record; the output's own start stays unset even for an
        // active clip.
        EXPECT_EQ(r.TimeStart, kNoTimestamp);
    }
}

TEST_F(OptionBuilderSettings, InputRecordCarriesTheProbesNames) {
    input.Input.ForceFormat = "mpeg";
    const TInputOptions in = GetInputOptions(input);
    EXPECT_EQ(in.FileName, "/in/movie.avi");
    EXPECT_EQ(in.FileFormat, "mpeg");
    EXPECT_EQ(in.ProgramID, -1);
    EXPECT_TRUE(in.ExtOptions.empty());
}

TEST_F(OptionBuilderSettings, VolumeAspectAndTimestamps) {
    EXPECT_EQ(Output().AudioVolume, -1);
    job.VolumeOn = true;
    job.Volume = "300";
    EXPECT_EQ(Output().AudioVolume, 300);
    job.Volume = "loud";
    // Text that is no number gives the same -1 as a volume that is switched off.
    EXPECT_EQ(Output().AudioVolume, -1);

    // Choice 0 and choice 5 both leave the aspect empty, so neither forces a ratio.
    const char* const aspects[] = {"", "4:3", "16:9", "37:20", "47:20", ""};
    for (int choice = 0; choice < 6; ++choice) {
        job.AspectRatio = choice;
        EXPECT_EQ(Output().FrameAspectRatio, aspects[choice]) << choice;
    }
    job.CopyTimestamps = true;
    EXPECT_TRUE(Output().CopyTimestamp);
}

TEST_F(OptionBuilderSettings, LoudnessTargetReachesTheEngineOnlyWhenNormalising) {
    job.LoudnessTarget = kBroadcastLoudnessTarget;
    // Setting a target does not switch normalising on; the flag comes from its own field.
    EXPECT_FALSE(Output().NormaliseLoudness);
    job.NormaliseLoudness = true;
    const TOutputOptions o = Output();
    EXPECT_TRUE(o.NormaliseLoudness);
    EXPECT_EQ(o.LoudnessTarget, kBroadcastLoudnessTarget);
}

TEST_F(OptionBuilderSettings, OverlayTextIsCopiedAndHooked) {
    job.TextOverlayOn = true;
    job.TextOverlay = "Hello";
    job.TextOverlayLeft = 5;
    job.TextOverlayTop = 7;
    job.TextOverlayFont = {0x00FF00, "Sans", 22, TFontStyles(fsBold | fsItalic)};
    const TOutputOptions r = Output();
    // A text overlay is enough to switch the hook on, with the image part left off.
    EXPECT_TRUE(r.CustomHook);
    EXPECT_TRUE(r.AddTextEnabled);
    EXPECT_EQ(r.AddTextString, "Hello");
    EXPECT_EQ(r.AddTextLeft, 5);
    EXPECT_EQ(r.AddTextTop, 7);
    EXPECT_EQ(r.AddTextFontName, "Sans");
    EXPECT_EQ(r.AddTextFontSize, 22);
    EXPECT_EQ(r.AddTextFontColor, 0x00FF00u);
    EXPECT_EQ(r.AddTextFontStyle, fsBold | fsItalic);
    EXPECT_FALSE(r.AddImgEnabled);
}

// Positions count from the cropped picture; the hook draws before the crop, so they move by
// what is cut off on the left and at the top (never by a crop that is off or negative).
TEST_F(OptionBuilderSettings, OverlayPositionsCountFromTheCroppedPicture) {
    job.TextOverlayOn = true;
    job.TextOverlay = "Hello";
    job.TextOverlayLeft = 5;
    job.TextOverlayTop = 7;
    job.ImageOverlayLeft = 1;
    job.ImageOverlayTop = 2;
    job.CropLeft = "40";
    job.CropTop = "-6";
    // With the crop on, the left edge moves 5 to 45 and 1 to 41. The top crop of -6 adds nothing,
    // so 7 and 2 stay. The image position is worked out even though no image overlay is switched
    // on.
    for (const bool cropped : {false, true}) {
        job.CropOn = cropped;
        const TOutputOptions r = Output();
        EXPECT_EQ(r.AddTextLeft, cropped ? 45 : 5);
        EXPECT_EQ(r.AddTextTop, 7);
        EXPECT_EQ(r.AddImageLeft, cropped ? 41 : 1);
        EXPECT_EQ(r.AddImageTop, 2);
    }
}

TEST_F(OptionBuilderSettings, OverlayImageIsReadThroughTheReader) {
    job.ImageOverlayOn = true;
    job.ImageOverlayFile = "/pics/logo.png";
    job.ImageOverlayLeft = 3;
    // Above the range on purpose: 300 is limited to 255 in the result.
    job.ImageOpacity = 300;
    std::string asked;
    auto picture = std::make_shared<TBitmap>(4, 2);
    input.ReadImage = [&](const std::string& name) {
        asked = name;
        return picture;
    };
    TOutputBuild b = GetOutputOptions(input);
    EXPECT_EQ(asked, "/pics/logo.png");
    EXPECT_FALSE(b.ImageFailed);
    EXPECT_TRUE(b.Options.CustomHook);
    EXPECT_TRUE(b.Options.AddImgEnabled);
    // Compares pointers: the options share the reader's bitmap and hold no copy of it.
    EXPECT_EQ(b.Options.FBitmapImg, picture);
    EXPECT_EQ(b.Options.AddImageLeft, 3);
    EXPECT_EQ(b.Options.AlphaBlendValue, 255);
    EXPECT_EQ(b.Options.TransparentColor, 0xFFFFFFu);

    // A null picture is how a reader reports failure. The build still returns a record, but with
    // the image switched off and its opacity left at 0; the file name is kept, and ImageFailed
    // tells the caller.
    input.ReadImage = [](const std::string&) { return nullptr; };
    b = GetOutputOptions(input);
    EXPECT_TRUE(b.ImageFailed);
    EXPECT_TRUE(b.Options.CustomHook) << "decided before the image is read";
    EXPECT_FALSE(b.Options.AddImgEnabled);
    EXPECT_EQ(b.Options.FBitmapImg, nullptr);
    EXPECT_EQ(b.Options.AlphaBlendValue, 0);
    EXPECT_EQ(b.Options.AddImageFileName, "/pics/logo.png");
}

} // namespace
} // namespace lumavid

// The edit dialog's value mapping and the checks a form passes before it is saved.

#include "core/edit/EditForm.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

// The trim range runs from 2'000'000 to 5'000'000, and the end must stay after the start: the
// round trip test expects TrimOn to come back set, and an invalid range would clear it.
TOutFileSet SampleRecord() {
    TOutFileSet r{TEditSettings{}};
    r.FileName = "/in/movie.avi";
    r.OutputFileName = "movie.mp4";
    r.ProfileCategory = 3;
    r.ProfileItem = 1;
    r.TrimStart = 2'000'000;
    r.TrimEnd = 5'000'000;
    r.StartPositionFrames = 50;
    r.TrimOn = true;
    r.CropOn = true;
    r.CropTop = 8;
    r.ImageOverlayOn = true;
    r.ImageOverlayFile = "/pics/logo.png";
    r.TextOverlayFont = {MakeColor(1, 2, 3), "Serif", 20, fsItalic};
    return r;
}

TEST(EditForm, RecordSurvivesTheRoundTripWithItsOutputName) {
    const TOutFileSet record = SampleRecord();
    const TEditForm form = FormOfRecord(record);
    EXPECT_TRUE(form.CutClipEnabled);
    EXPECT_TRUE(form.CutClipChecked);
    EXPECT_EQ(form.StartPositionFrames, 50);
    // The base is given the output name alone, so the file name, profile, trim values and start
    // position checked below have to come through the form.
    TOutFileSet base{TEditSettings{}};
    base.OutputFileName = "movie.mp4";
    const TOutFileSet back = RecordOfForm(form, base);
    // The cast narrows the comparison to the TEditSettings part of both records. The names,
    // profile and trim values are checked one by one after it.
    EXPECT_EQ(static_cast<const TEditSettings&>(back), static_cast<const TEditSettings&>(record));
    EXPECT_EQ(back.FileName, record.FileName);
    EXPECT_EQ(back.OutputFileName, "movie.mp4");
    EXPECT_EQ(back.ProfileCategory, 3);
    EXPECT_EQ(back.ProfileItem, 1);
    EXPECT_EQ(back.TrimStart, 2'000'000);
    EXPECT_EQ(back.TrimEnd, 5'000'000);
    EXPECT_EQ(back.StartPositionFrames, 50);
    EXPECT_TRUE(back.TrimOn);
}

// A range counts only when its start lies strictly before its end. The rule is applied in both
// directions: when a record fills the form and when the form is written back.
TEST(EditForm, InvalidClipRangeClearsTheTickBothWays) {
    struct Case {
        std::int64_t start, end;
        bool valid;
    };
    // Equal ends such as 3..3 are an empty clip and invalid, while 0..1 is the shortest valid one.
    // The INT64_MAX..INT64_MIN pair needs a plain comparison, since end minus start would
    // overflow.
    const Case cases[] = {{5'000'000, 2'000'000, false}, // end before start
                          {0, 0, false},                 // no end set
                          {INT64_MAX, INT64_MIN, false}, // nothing set in the dialog yet
                          {3, 3, false},
                          {0, 1, true}};
    for (const Case& c : cases) {
        // SampleRecord sets TrimOn, so an unticked box in the form can be due only to the range.
        TOutFileSet record = SampleRecord();
        record.TrimStart = c.start;
        record.TrimEnd = c.end;
        const TEditForm form = FormOfRecord(record);
        EXPECT_EQ(form.CutClipEnabled, c.valid) << c.start << ".." << c.end;
        EXPECT_EQ(form.CutClipChecked, c.valid);
        // Ticking the box by hand makes a form that contradicts its own range. RecordOfForm has to
        // judge the range again instead of copying the tick.
        TEditForm ticked = form;
        ticked.CutClipChecked = true;
        EXPECT_EQ(RecordOfForm(ticked, record).TrimOn, c.valid);
    }
}

TEST(EditForm, CropAndPadTextsGiveSizesAndOpacityStaysInRange) {
    // Characters that are not digits are skipped, so "-3" gives 3 and "1a2" gives 12. No digits at
    // all give 0, and a number too large for an int stops at INT32_MAX.
    const std::pair<const char*, int> texts[] = {
        {"-3", 3}, {"1a2", 12}, {"", 0}, {" 16 ", 16}, {"99999999999999", INT32_MAX}};
    for (const auto& [text, size] : texts)
        EXPECT_EQ(SizeOfText(text), size) << text;

    TEditForm form = FormOfRecord(SampleRecord());
    // Here -3 is already a number and skips SizeOfText, so RecordOfForm limits it to 0 instead of
    // dropping the sign as the text "-3" does.
    form.Settings.CropTop = -3;
    form.Settings.PadBottom = 16;
    // Opacity is held to 0..255 on the way into the record: 300 becomes 255, and -1 below becomes
    // 0.
    form.Settings.ImageOpacity = 300;
    TOutFileSet record = RecordOfForm(form, SampleRecord());
    EXPECT_EQ(record.CropTop, 0);
    EXPECT_EQ(record.PadBottom, 16);
    EXPECT_EQ(record.ImageOpacity, 255);
    form.Settings.ImageOpacity = -1;
    EXPECT_EQ(RecordOfForm(form, SampleRecord()).ImageOpacity, 0);
}

TEST(EditForm, ChecksFindTheFirstProblem) {
    // A picture of 320x240 and an overlay image of 64x48. The cases below build other facts in the
    // same order, followed by the duration in microseconds, the audio bit rate and the encoder
    // name. An image size of -1 stands for an image that could not be read, which matters only
    // while the overlay is on.
    const TEditCheckFacts video{320, 240, 64, 48};
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // with a capture would not convert.
        void (*change)(TEditSettings&);
        TEditCheckFacts facts;
        TEditProblem problem;
    };
    // The limits are tried from both sides. Cropping 160 + 160 uses up all 320 columns and fails,
    // while cropping 238 of 240 rows leaves 2 and passes. Padding of 200 + 41 = 241 exceeds the
    // 240 rows. Facts without a picture skip the crop check. A target size is judged against the
    // audio only when duration and audio rate are known, yet together with a quality target it is
    // refused even at 1000000 bytes, which passes alone.
    const Case cases[] = {
        {"defaults", [](TEditSettings&) {}, video, TEditProblem::None},
        {"volume 0", [](TEditSettings& s) { s.VolumeOn = true, s.Volume = 0; }, video,
         TEditProblem::Volume},
        {"volume limit", [](TEditSettings& s) { s.VolumeOn = true, s.Volume = 65536; }, video,
         TEditProblem::None},
        {"volume above", [](TEditSettings& s) { s.VolumeOn = true, s.Volume = 65537; }, video,
         TEditProblem::Volume},
        {"volume off", [](TEditSettings& s) { s.Volume = 0; }, video, TEditProblem::None},
        {"crop width",
         [](TEditSettings& s) { s.CropOn = true, s.CropLeft = 160, s.CropRight = 160; }, video,
         TEditProblem::CropTooLarge},
        {"crop height", [](TEditSettings& s) { s.CropOn = true, s.CropTop = INT32_MAX; }, video,
         TEditProblem::CropTooLarge},
        {"crop fits", [](TEditSettings& s) { s.CropOn = true, s.CropTop = 238; }, video,
         TEditProblem::None},
        {"crop audio", [](TEditSettings& s) { s.CropOn = true, s.CropTop = 999; },
         TEditCheckFacts{}, TEditProblem::None},
        {"pad", [](TEditSettings& s) { s.PadOn = true, s.PadTop = 200, s.PadBottom = 41; }, video,
         TEditProblem::PadTooLarge},
        {"image unreadable", [](TEditSettings& s) { s.ImageOverlayOn = true; },
         TEditCheckFacts{320, 240, -1, -1}, TEditProblem::ImageUnreadable},
        {"image too wide", [](TEditSettings& s) { s.ImageOverlayOn = true; },
         TEditCheckFacts{320, 240, 321, 10}, TEditProblem::ImageTooLarge},
        {"image fits", [](TEditSettings& s) { s.ImageOverlayOn = true; }, video,
         TEditProblem::None},
        {"text blank", [](TEditSettings& s) { s.TextOverlayOn = true, s.TextOverlay = "  "; },
         video, TEditProblem::EmptyText},
        {"text off", [](TEditSettings& s) { s.TextOverlay.clear(); }, video, TEditProblem::None},
        // 10 s of 128 kbit/s audio take 160 kB.
        {"target the audio fills", [](TEditSettings& s) { s.TargetSizeBytes = 150000; },
         TEditCheckFacts{320, 240, -1, -1, 10000000, 128000}, TEditProblem::TargetSize},
        {"target with room", [](TEditSettings& s) { s.TargetSizeBytes = 1000000; },
         TEditCheckFacts{320, 240, -1, -1, 10000000, 128000}, TEditProblem::None},
        {"target without audio", [](TEditSettings& s) { s.TargetSizeBytes = 150000; },
         TEditCheckFacts{320, 240, -1, -1, 10000000, 0}, TEditProblem::None},
        {"target of unknown duration", [](TEditSettings& s) { s.TargetSizeBytes = 1000; },
         TEditCheckFacts{320, 240, -1, -1, 0, 128000}, TEditProblem::None},
        {"target with a quality target",
         [](TEditSettings& s) { s.TargetSizeBytes = 1000000, s.QualityTargetOn = true; },
         TEditCheckFacts{320, 240, -1, -1, 10000000, 128000}, TEditProblem::TargetSize},
        {"quality target on an encoder without a quality scale",
         [](TEditSettings& s) { s.QualityTargetOn = true; },
         TEditCheckFacts{320, 240, -1, -1, 0, 0, "mpeg4"}, TEditProblem::QualityEncoder},
        {"quality target on an encoder with one", [](TEditSettings& s) { s.QualityTargetOn = true; },
         TEditCheckFacts{320, 240, -1, -1, 0, 0, "libx264"}, TEditProblem::None},
        {"mpeg4 without a quality target", [](TEditSettings&) {},
         TEditCheckFacts{320, 240, -1, -1, 0, 0, "mpeg4"}, TEditProblem::None},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case keep one change from leaking into the next. As the defaults
        // give None, a reported problem comes from the case's own change or facts.
        TEditSettings settings;
        c.change(settings);
        EXPECT_EQ(CheckEditSettings(settings, c.facts), c.problem) << c.name;
    }
}

TEST(EditForm, TargetSizeFieldReadsMegabytesAndShowsThemAgain) {
    // A megabyte is 1000000 bytes here, so "1,5" gives 1500000, and a comma works like a point.
    // Blanks around the number are ignored, but a suffix as in "2M" makes the whole text invalid,
    // which gives 0 just as an empty field does.
    const std::pair<const char*, std::int64_t> texts[] = {
        {"25", 25000000}, {"1,5", 1500000}, {" 0.4 ", 400000}, {"0.000001", 1},
        {"", 0},          {"0", 0},         {"abc", 0},        {"2M", 0}};
    for (const auto& [text, bytes] : texts)
        EXPECT_EQ(TargetSizeBytesOfText(text), bytes) << text;
    // The text is always written with a point and without needless zeros. Zero shows as an empty
    // field, which reads back as 0.
    EXPECT_EQ(TargetSizeText(1500000), "1.5");
    EXPECT_EQ(TargetSizeText(25000000), "25");
    EXPECT_EQ(TargetSizeText(0), "");
}

} // namespace
} // namespace lumavid

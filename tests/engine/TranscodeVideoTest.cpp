// The video path: crop, scale and pad, the filter chain, frame-rate sync, the custom hook and the
// preview hook. Raw pictures in AVI let the tests look at the pixels written.

#include "engine/TranscodeTestDriver.h"
#include "engine/transcode/VideoFilters.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace lumavid::test {
namespace {

// Runs whole conversions of a small generated clip and judges them by what comes out: the bytes of
// the first raw picture, packets read back, frame counters, log lines and hook calls. ConvertRaw
// writes uncompressed pictures so that a single pixel can be compared. Runs within one test share
// the converter C, so ResetOptionState separates them and the options the next run needs are set
// after it. The rate tests at the end build their own inputs, one for each frame rate.
class TranscodeVideoTest : public TranscodeTest {
protected:
    void SetUp() override {
        TranscodeTest::SetUp();
        In = MakeInput("in.mkv");
    }
    // Converts to raw yuv420p pictures; the first picture's luma plane.
    std::vector<uint8_t> ConvertRaw(TOptionList options, int& width, int& height) {
        options.insert(options.begin(), {{"vcodec", "rawvideo"}, {"pix_fmt", "yuv420p"}});
        const std::string out = Dir.File("raw.avi");
        // EXPECT rather than ASSERT, because a gtest ASSERT needs a function returning void. After
        // a failed conversion the code goes on, and a missing video stream shows up as a size of
        // 0x0.
        EXPECT_TRUE(Convert(In, out, options));
        const TMediaFacts facts = ReadMediaFacts(out);
        const TStreamFacts* video = facts.Find(AVMEDIA_TYPE_VIDEO);
        width = video ? video->Width : 0;
        height = video ? video->Height : 0;
        // A raw video packet holds one whole picture with the luma plane first, so byte 0 is the
        // top left pixel.
        return FirstPacket(out, AVMEDIA_TYPE_VIDEO);
    }
    std::string In;
};

struct TGeometryCase {
    TOptionList Options;
    int Width, Height;
    bool BlackCorner; // the top left pixel is black (luma 16): padded, or turned away
};

class TranscodeGeometryTest : public TranscodeVideoTest,
                              public ::testing::WithParamInterface<TGeometryCase> {};

TEST_P(TranscodeGeometryTest, CropsScalesAndPads) {
    int width = 0, height = 0;
    const std::vector<uint8_t> luma = ConvertRaw(GetParam().Options, width, height);
    EXPECT_EQ(width, GetParam().Width);
    EXPECT_EQ(height, GetParam().Height);
    // Guards the read of luma[0]. The chroma planes follow the luma in the same packet, so there
    // are more bytes than width * height: 160x80 has 12800 luma bytes out of 19200.
    ASSERT_GE(luma.size(), size_t(width) * height);
    if (GetParam().BlackCorner)
        EXPECT_EQ(luma[0], 16);
    else
        EXPECT_NE(luma[0], 16);
}

// Sizes start from a 160x120 clip. Cropping 20 at top and bottom leaves 80 rows; padding gives 160
// + 8 by 120 + 20. Scaling follows the crop and precedes the pad, so 80 wide plus 10 on each side
// is 100. The rotate filter keeps its 80x60 frame: the turned picture is 60 wide, which leaves 10
// black columns at each side and so a black corner. In the last case the pad is at the bottom and
// the corner stays picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranscodeGeometryTest,
    ::testing::Values(
        TGeometryCase{{{"croptop", "20"}, {"cropbottom", "20"}}, 160, 80, false},
        TGeometryCase{{{"padtop", "20"}, {"padleft", "8"}}, 168, 140, true},
        TGeometryCase{{{"croptop", "20"}, {"s", "320x240"}}, 320, 240, false},
        TGeometryCase{{{"s", "80x60"}, {"padleft", "10"}, {"padright", "10"}}, 100, 60, true},
        TGeometryCase{{{"vfilters", "scale=80:60,vflip,rotate=90"}}, 80, 60, true},
        TGeometryCase{
            {{"croptop", "20"}, {"padbottom", "20"}, {"vfilters", "negate"}}, 160, 120, false}));

TEST(TranslateFilterChain, TurnsTheBuildersDegreesIntoRadians) {
    EXPECT_EQ(TranslateFilterChain("vflip,rotate=30,setpts=0.5*PTS"),
              "vflip,rotate=30*PI/180,setpts=0.5*PTS");
    // A plain number, signed or not, counts as degrees, while an expression such as PI/4 passes
    // through as it is, and so does a trailing comma. FFmpeg's rotate filter takes radians.
    EXPECT_EQ(TranslateFilterChain("rotate=-45"), "rotate=-45*PI/180");
    EXPECT_EQ(TranslateFilterChain("scale=320:240,rotate=PI/4,"), "scale=320:240,rotate=PI/4,");
}

TEST_F(TranscodeVideoTest, DuplicatesAndDropsToKeepTheOutputRate) {
    // The test looks for verbose log lines, so the log level and the option v are both raised
    // before the conversion.
    GlobalLogger().SetLogLevel(llDebug);
    C.ParseOption("v", "3");
    ASSERT_TRUE(Convert(In, Dir.File("fast.avi"), {{"vcodec", "mpeg4"}, {"r", "50"}}));
    // 25 pictures in one second have to fill about 50 slots at 50 fps, so about 25 are repeats.
    // The bounds leave a little room for the ends of the clip.
    EXPECT_GE(S().Fnb_frames_dup, 23);
    EXPECT_TRUE(Logged(llVerbose, "*** 1 dup!"));
    EXPECT_NEAR(FindSpan(ReadStreamSpans(Dir.File("fast.avi")), AVMEDIA_TYPE_VIDEO)->Packets, 49,
                1);

    C.ResetOptionState();
    C.ParseOption("v", "3");
    ASSERT_TRUE(Convert(In, Dir.File("slow.avi"), {{"vcodec", "mpeg4"}, {"r", "10"}}));
    // At 10 fps about 10 of the 25 pictures are kept and about 15 dropped.
    EXPECT_GE(S().Fnb_frames_drop, 14);
    EXPECT_TRUE(Logged(llVerbose, "*** drop!"));
}

TEST_F(TranscodeVideoTest, CustomHookDrawsIntoTheFrames) {
    int calls = 0;
    C.Events().OnCustomHook = [&](THookInfo& info) {
        ++calls;
        // The counter is raised first, so frame numbers are expected to start at 1 and to rise by
        // one with each call.
        EXPECT_EQ(info.FrameNumber, calls);
        // In yuv420p a 2x2 block of pixels shares one chroma sample. Painting the whole block
        // keeps the corner evenly white, near luma 235 in the limited range.
        info.Bitmap->SetPixel(0, 0, MakeColor(255, 255, 255));
        info.Bitmap->SetPixel(1, 0, MakeColor(255, 255, 255));
        info.Bitmap->SetPixel(0, 1, MakeColor(255, 255, 255));
        info.Bitmap->SetPixel(1, 1, MakeColor(255, 255, 255));
    };
    int width = 0, height = 0;
    const std::vector<uint8_t> luma = ConvertRaw({}, width, height);
    EXPECT_EQ(calls, 25);
    ASSERT_FALSE(luma.empty());
    EXPECT_GE(luma[0], 230); // white
}

TEST_F(TranscodeVideoTest, CustomHookThatDoesNotUpdateStopsOrThrowsLeavesFramesAlone) {
    // The handlers are, in order: one that draws but declines the update, one that stops the hook
    // at its first call, and one that throws.
    const std::vector<std::function<void(THookInfo&)>> handlers = {
        [](THookInfo& info) {
            info.Bitmap->SetPixel(0, 0, MakeColor(255, 255, 255));
            info.Update = false;
        },
        [](THookInfo& info) {
            info.StopHook = true;
            info.Update = false;
        },
        [](THookInfo&) { throw std::runtime_error("bad overlay"); }};
    int reference = -1;
    for (size_t i = 0; i < handlers.size(); ++i) {
        C.ResetOptionState();
        int calls = 0;
        C.Events().OnCustomHook = [&](THookInfo& info) {
            ++calls;
            handlers[i](info);
        };
        int width = 0, height = 0;
        const std::vector<uint8_t> luma = ConvertRaw({}, width, height);
        ASSERT_FALSE(luma.empty());
        // The first run supplies the corner value that the later two must match.
        if (reference < 0) reference = luma[0];
        EXPECT_EQ(luma[0], reference);
        // StopHook ends the calls after the first picture. A declined update or an exception does
        // not: the hook is called again for each of the 25 pictures, and the conversion still
        // succeeds.
        EXPECT_EQ(calls, i == 1 ? 1 : 25);
    }
    EXPECT_TRUE(Logged(llError, "Error occurs OnCustomHook: bad overlay"));
}

TEST_F(TranscodeVideoTest, PreviewBitmapsComeAtMostOncePerInterval) {
    std::vector<std::pair<int, int>> sizes;
    C.Events().OnPreviewBitmap = [&](const TPreviewInfo& info) {
        sizes.emplace_back(info.Bitmap->Width(), info.Bitmap->Height());
    };
    C.SetPostHooks(phBitmap);
    // An interval of 0 lets each of the 25 pictures through, in the output's size of 80x60 and not
    // the input's.
    C.PreviewInterval = 0;
    ASSERT_TRUE(Convert(In, Dir.File("out.avi"), {{"vcodec", "mpeg4"}, {"s", "80x60"}}));
    ASSERT_EQ(sizes.size(), 25u);
    EXPECT_EQ(sizes[0], std::make_pair(80, 60));

    C.ResetOptionState();
    sizes.clear();
    // Only the interval is set again here. The handler and the phBitmap choice come from before
    // the reset and must outlast it for the one expected call to arrive.
    C.PreviewInterval = 3600000000LL;
    ASSERT_TRUE(Convert(In, Dir.File("out2.avi"), {{"vcodec", "mpeg4"}}));
    EXPECT_EQ(sizes.size(), 1u);
}

TEST_F(TranscodeVideoTest, DeinterlacesPlanarPictures) {
    C.ParseOption("deinterlace", "");
    ASSERT_TRUE(Convert(In, Dir.File("out.avi"), {{"vcodec", "mpeg4"}}));
    EXPECT_FALSE(Logged(llError, "Deinterlacing failed."));
}

// The SVT AV1 library hangs in the drain and in the close of an encoder that never took a
// picture. A video limit of 0 pictures ends the output before anything is written: the run must
// still end, with its failure, and release everything.
TEST_F(TranscodeVideoTest, AnAv1EncoderThatTakesNoPictureLetsTheRunEnd) {
    const std::string out = Dir.File("none.webm");
    // Prepare and Transcode are called separately because the test needs the exception itself and
    // then makes the release calls on its own.
    Prepare(In, out,
            {{"vcodec", "libsvtav1"},
             {"preset", "12"},
             {"vframes", "0"},
             {"acodec", "libopus"},
             {"ar", "48000"}});
    try {
        C.Transcode();
        ADD_FAILURE() << "a run without packets counts as converted";
    } catch (const FFmpegException& e) {
        EXPECT_EQ(std::string(e.what()), "no stream could be decoded from " + In);
    }
    // These calls must return even though the encoder never received a picture. Afterwards the run
    // does not count as finished and no output file remains.
    C.CloseCodecs();
    C.FreeConversionState();
    EXPECT_FALSE(C.Finished());
    EXPECT_FALSE(std::filesystem::exists(out));
}

// ---- Frame rates with large terms ---------------------------------------------------------------

struct TRateCase {
    // The encoder name also becomes the name of the test case, so it has to be unique in the list
    // below.
    const char* Encoder;
    const char* Extension;
    TOptionList Options;
};

class TranscodeRateTest : public TranscodeTest, public ::testing::WithParamInterface<TRateCase> {};

// A phone's 90000/2999 and 78125/417: every video encoder of the catalogue opens, at the input's
// rate or the nearest one it supports.
TEST_P(TranscodeRateTest, LargeRateTermsAreReducedToWhatTheEncoderTakes) {
    const TRateCase& c = GetParam();
    // About 30.01 and 187.35 fps. Both numerators exceed 65535, the largest time base denominator
    // MPEG-4 Part 2 can store, so passing the terms on unchanged would not do for that encoder.
    for (const AVRational rate : {AVRational{90000, 2999}, AVRational{78125, 417}}) {
        SCOPED_TRACE(std::to_string(rate.num) + "/" + std::to_string(rate.den));
        TMediaSpec spec;
        spec.Audio = false;
        spec.FrameRate = rate;
        spec.Duration = 0.2;
        const std::string in = MakeInput("rate.mkv", spec);
        const std::string out = Dir.File(std::string("out.") + c.Extension);
        TOptionList options{{"vcodec", c.Encoder}};
        options.insert(options.end(), c.Options.begin(), c.Options.end());
        EXPECT_TRUE(Convert(in, out, options)) << C.LastErrMsg();
        const std::vector<TStreamSpan> spans = ReadStreamSpans(out);
        const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
        ASSERT_NE(v, nullptr);
        // 0.2 s at 30 fps is 6 pictures; the floor of 4 leaves room for encoders that move to
        // another rate.
        EXPECT_GE(v->Packets, 4);
        C.ResetOptionState();
    }
}

// Options are given where an encoder needs them: H.263 allows just a few standard picture sizes,
// 176x144 among them.
INSTANTIATE_TEST_SUITE_P(
    CatalogueEncoders, TranscodeRateTest,
    ::testing::Values(TRateCase{"mpeg4", "mp4", {}}, TRateCase{"libxvid", "avi", {}},
                      TRateCase{"libx264", "mp4", {}},
                      TRateCase{"libx265", "mkv", {}}, TRateCase{"libvpx-vp9", "webm", {}},
                      TRateCase{"libsvtav1", "webm", {{"preset", "12"}}},
                      TRateCase{"mpeg1video", "mpg", {}}, TRateCase{"mpeg2video", "vob", {}},
                      TRateCase{"h263", "3gp", {{"s", "176x144"}}},
                      TRateCase{"msmpeg4", "avi", {}}, TRateCase{"flv", "flv", {}},
                      TRateCase{"wmv2", "wmv", {}}, TRateCase{"rv10", "rm", {{"s", "320x240"}}}),
    [](const auto& info) {
        std::string name = info.param.Encoder;
        // gtest accepts only letters, digits and underscores in these names, so libvpx-vp9 becomes
        // libvpx_vp9.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace lumavid::test

// The set-up of a run: which input stream feeds each output stream, the messages of a mapping or a
// copy that cannot work, and stream copy itself.

#include "engine/TranscodeTestDriver.h"

namespace lumavid::test {
namespace {

// Each test starts with a freshly generated clip whose path is kept in In; the tests differ only
// in the options, hooks or extra streams they add to that one input.
class TranscodeSetupTest : public TranscodeTest {
protected:
    void SetUp() override {
        TranscodeTest::SetUp();
        In = MakeInput("in.mkv");
    }
    std::string In;
};

// Options are applied in list order and a name may repeat: two "map" entries describe the first
// and then the second output stream.
struct TMapCase {
    TOptionList Options;
    std::string Message;
};

class TranscodeMapTest : public TranscodeSetupTest,
                         public ::testing::WithParamInterface<TMapCase> {};

// Prepare has to succeed, since the refusal is expected from Transcode and not from parsing the
// option or creating the output. Convert is not used here, so the test releases codecs and state
// itself after the exception.
TEST_P(TranscodeMapTest, RefusesMappingsThatCannotWork) {
    Prepare(In, Dir.File("out.avi"), GetParam().Options);
    EXPECT_EQ(ErrorOf([&] { C.Transcode(); }), GetParam().Message);
    C.CloseCodecs();
    C.FreeConversionState();
}

// One map fails because this output has two streams, video and audio. With two maps the count
// passes and the next checks are reached: "2.0" names a file that was never opened, "0.1:0.5" has
// a valid source but a missing sync stream, and "0.1" then "0.0" crosses sound and picture. In
// map_meta_data the output file comes first, so "1:0" fails on the output and "0:3" on the input.
INSTANTIATE_TEST_SUITE_P(
    Messages, TranscodeMapTest,
    ::testing::Values(
        TMapCase{{{"map", "0.0"}}, "Number of stream maps must match number of output streams"},
        TMapCase{{{"map", "0.0"}, {"map", "2.0"}}, "Could not find input stream #2.0"},
        TMapCase{{{"map", "0.0"}, {"map", "0.1:0.5"}}, "Could not find sync stream #0.5"},
        TMapCase{{{"map", "0.1"}, {"map", "0.0"}},
                 "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)"},
        TMapCase{{{"acodec", "copy"}, {"vol", "512"}},
                 "-acodec copy and -vol are incompatible (frames are not decoded)"},
        TMapCase{{{"map_meta_data", "1:0"}}, "Invalid output file index 1 map_meta_data(1,0)"},
        TMapCase{{{"map_meta_data", "0:3"}}, "Invalid input file index 3 map_meta_data(0,3)"}));

TEST_F(TranscodeSetupTest, VideoCopyRefusesEveryHookKind) {
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { C.Events().OnCustomHook = [](THookInfo&) {}; },
         "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
        {[&] { C.SetPostHooks(phBitmap); },
         "-vcodec copy and PostHooks are incompatible (frames are not decoded)"}};
    for (const auto& [arrange, message] : cases) {
        // Both cases run on the same converter, so the options of the previous round are dropped
        // before Prepare applies them again.
        C.ResetOptionState();
        Prepare(In, Dir.File("out.mkv"), {{"vcodec", "copy"}});
        arrange();
        EXPECT_EQ(ErrorOf([&] { C.Transcode(); }), message);
        C.CloseCodecs();
        C.FreeConversionState();
        // The hook of this round is removed, or the next case could be refused with the CustomHook
        // message instead of its own.
        C.Events() = TConvertEvents{};
        C.SetPostHooks(0);
    }
}

TEST_F(TranscodeSetupTest, TwoOutputVideoStreamsShareTheOnlyVideoInput) {
    Prepare(In, Dir.File("out.mkv"), {});
    // The extra stream is added to an output that already exists, so this comes after Prepare.
    // That output holds video 0.0 and audio 0.1, which makes the new stream 0.2.
    C.ParseOption("newvideo", "");
    C.Transcode();
    C.FreeConversionState();
    EXPECT_TRUE(Logged(llVerbose, "  Stream #0.0 -> #0.0 (Video)"));
    EXPECT_TRUE(Logged(llVerbose, "  Stream #0.0 -> #0.2 (Video)"));
}

TEST_F(TranscodeSetupTest, StreamCopyKeepsEveryPacketAndTheCodecs) {
    const std::string out = Dir.File("copy.mkv");
    ASSERT_TRUE(Convert(In, out, {{"vcodec", "copy"}, {"acodec", "copy"}}));
    const auto in = ReadStreamSpans(In);
    const auto spans = ReadStreamSpans(out);
    for (int type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const TStreamSpan* a = FindSpan(in, type);
        const TStreamSpan* b = FindSpan(spans, type);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->Codec, a->Codec);
        EXPECT_EQ(b->Packets, a->Packets);
        // Lengths are compared, not absolute times, so a copy shifted as a whole still passes. The
        // tolerance is 2 ms, because Matroska usually stores times in whole milliseconds.
        EXPECT_NEAR(b->End - b->Start, a->End - a->Start, 0.002);
    }
}

} // namespace
} // namespace lumavid::test

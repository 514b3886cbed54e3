// A whole conversion run on generated clips: the common case in several containers, the output
// read back, progress, stop, and the run's end states.

#include "engine/TranscodeTestDriver.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <gmock/gmock.h>

namespace lumavid::test {
namespace {

// One conversion and what must be read back. Format is the demuxer's full name list, which is why
// the .mp4 case expects "mov,mp4,m4a,3gp,3g2,mj2" and not just "mp4".
struct TCommonCase {
    const char* Output;
    TOptionList Options;
    const char* Format;
    const char* VideoCodec;
    const char* AudioCodec;
    int Width, Height, SampleRate, Channels;
};

class TranscodeCommonTest : public TranscodeTest,
                            public ::testing::WithParamInterface<TCommonCase> {};

// The output is read twice: once for the stream parameters, then packet by packet for the times,
// since correct parameters alone would not show lost or shifted content.
TEST_P(TranscodeCommonTest, ConvertsWholeClipWithStreamsTogether) {
    const TCommonCase& c = GetParam();
    const std::string in = MakeInput("in.mkv");
    const std::string out = Dir.File(c.Output);
    ASSERT_TRUE(Convert(in, out, c.Options));

    const TMediaFacts facts = ReadMediaFacts(out);
    EXPECT_EQ(facts.Format, c.Format);
    const TStreamFacts* video = facts.Find(AVMEDIA_TYPE_VIDEO);
    const TStreamFacts* audio = facts.Find(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->Codec, c.VideoCodec);
    EXPECT_EQ(audio->Codec, c.AudioCodec);
    EXPECT_EQ(video->Width, c.Width);
    EXPECT_EQ(video->Height, c.Height);
    EXPECT_EQ(audio->SampleRate, c.SampleRate);
    EXPECT_EQ(audio->Channels, c.Channels);

    const auto spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    // End includes the duration of the last packet: 25 pictures of 0.04 s starting at 0 end at
    // 0.96 + 0.04 = 1.0. The tolerance is a little more than one picture.
    EXPECT_NEAR(v->End - v->Start, 1.0, 0.05);
    EXPECT_NEAR(a->End - a->Start, 1.0, 0.05);
    // Two streams of the right length could still be offset against each other, so their starts
    // and ends are compared as well.
    EXPECT_NEAR(v->Start, a->Start, 0.05);
    EXPECT_NEAR(v->End, a->End, 0.05);
    // The exact count catches a single dropped or repeated picture, whose 0.04 s would slip
    // through the tolerance above.
    EXPECT_EQ(v->Packets, 25);
}

// The cases range from both codecs named (AVI) to no options at all (FLV), where codecs, size,
// rate and channels are left to the converter. The Matroska case changes the picture size, sample
// rate and channels but names no codec.
INSTANTIATE_TEST_SUITE_P(
    Containers, TranscodeCommonTest,
    ::testing::Values(TCommonCase{"out.avi",
                                  {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}},
                                  "avi",
                                  "mpeg4",
                                  "mp3",
                                  160,
                                  120,
                                  44100,
                                  2},
                      TCommonCase{"out.mkv",
                                  {{"s", "320x240"}, {"ar", "22050"}, {"ac", "1"}},
                                  "matroska,webm",
                                  "h264",
                                  "vorbis",
                                  320,
                                  240,
                                  22050,
                                  1},
                      TCommonCase{"out.mp4",
                                  {{"acodec", "aac"}, {"ar", "48000"}},
                                  "mov,mp4,m4a,3gp,3g2,mj2",
                                  "h264",
                                  "aac",
                                  160,
                                  120,
                                  48000,
                                  2},
                      TCommonCase{"out.flv", {}, "flv", "flv1", "mp3", 160, 120, 44100, 2}));

TEST_F(TranscodeTest, ReportsProgressAndEndsWithTheLastReport) {
    const std::string in = MakeInput("in.mkv");
    const std::string out = Dir.File("out.avi");
    std::vector<TProgressInfo> reports;
    C.Events().OnProgress = [&](const TProgressInfo& info) { reports.push_back(info); };
    // With no minimum interval, even a one-second clip must yield a report during the run besides
    // the closing one.
    C.ReportInterval = 0;
    ASSERT_TRUE(Convert(in, out, {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}}));

    ASSERT_GE(reports.size(), 2u);
    // Writing i + 1 < size() leaves out the last report, which has its own rules below, without
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].FileIndex, 0);
        EXPECT_GE(reports[i].FrameNumber, 1); // no report before the first video frame
    }
    const TProgressInfo& last = reports.back();
    // The closing report is told apart by file index -1, where the reports during the run carry 0.
    EXPECT_EQ(last.FileIndex, -1);
    EXPECT_EQ(last.FrameNumber, 25);
    // The size must equal the finished file on disk, so the last report has to count everything
    // written, including what is added when the file is closed.
    EXPECT_EQ(last.CurrentSize, static_cast<int64_t>(std::filesystem::file_size(out)));
    // Durations are in microseconds: 1e6 is the one-second clip and 60000 allows 0.06 s.
    EXPECT_NEAR(double(last.CurrentDuration), 1e6, 60000);
    EXPECT_NEAR(double(last.TotalDuration), 1e6, 60000);
    EXPECT_GT(last.BitRate, 0);
    EXPECT_GT(last.Quality, 0);
}

TEST_F(TranscodeTest, StopRequestEndsWithAValidFileAndNotFinished) {
    const std::string in = MakeInput("in.mkv");
    const std::string out = Dir.File("out.mp4");
    C.ReportInterval = 0;
    C.Events().OnProgress = [&](const TProgressInfo& info) {
        // The condition stays true for later reports, so the stop may be requested more than once.
        if (info.FrameNumber >= 5) C.RequestStop();
    };
    EXPECT_FALSE(Convert(in, out));
    const auto spans = ReadStreamSpans(out); // trailer written: the file reads back
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    // At least the 5 pictures reported before the request must be in the file, and fewer than the
    // clip's 25 prove that the run really ended early.
    EXPECT_GE(v->Packets, 5);
    EXPECT_LT(v->Packets, 25);
}

TEST_F(TranscodeTest, AudioOnlyToPcmWritesEveryDecodedSample) {
    TMediaSpec spec;
    // Without a video stream the run has to advance and end on sound alone; no codec is given, so
    // PCM comes from the choice made for .wav.
    spec.Video = false;
    const std::string in = MakeInput("in.mp3", spec);
    const std::string out = Dir.File("out.wav");
    ASSERT_TRUE(Convert(in, out, {{"ar", "22050"}, {"ac", "1"}}));
    const TMediaFacts facts = ReadMediaFacts(out);
    ASSERT_EQ(facts.Streams.size(), 1u);
    EXPECT_EQ(facts.Streams[0].Codec, "pcm_s16le");
    EXPECT_EQ(facts.Streams[0].SampleRate, 22050);
    EXPECT_EQ(facts.Streams[0].Channels, 1);
    EXPECT_NEAR(double(facts.Duration) / 1e6, 1.0, 0.05);
}

// A start inside the input seeks to the key frame before it; the sound from there to the start
// is cut like the pictures, whatever rate and channels it is converted from.
TEST_F(TranscodeTest, ATrimmedClipKeepsItsSoundToTheRange) {
    TMediaSpec mkv;
    // Four seconds leave the range from 0.8 to 2.4 s well inside the clip, so its length is set by
    // the options and not by the end of the input. At 25 pictures a second the key frames fall at
    // 0, 0.48 and 0.96 s, so a seek for 0.8 lands on 0.48 and 0.32 s must be cut, far more than
    // the tolerance of 0.05.
    mkv.Duration = 4;
    mkv.SampleRate = 48000; // key frames every 12 pictures: 0.48 s before the start
    TMediaSpec avi = mkv;
    avi.VideoCodec = "mpeg4";
    avi.AudioCodec = "libmp3lame";
    avi.SampleRate = 22050;
    avi.Channels = 1;
    // The two inputs reach 44100 Hz from different sides, down from 48000 and up from 22050 mono,
    // so a cut counted in samples of the wrong rate would show in the length.
    for (const auto& [name, spec] : {std::pair{"in.mkv", mkv}, {"in.avi", avi}}) {
        SCOPED_TRACE(name);
        const std::string in = MakeInput(name, spec);
        const std::string out = Dir.File(std::string(name) + ".mp4");
        C.ResetOptionState();
        // The start is parsed before Convert opens the input, while "t" goes with the output
        // options applied after opening. The reset comes first, or it would discard this start.
        C.ParseOption("ss", "0.8");
        ASSERT_TRUE(Convert(in, out, {{"t", "1.6"}, {"ar", "44100"}, {"ac", "2"}}));
        for (const TStreamSpan& span : ReadStreamSpans(out))
            EXPECT_NEAR(span.End - span.Start, 1.6, 0.05) << span.Codec;
    }
}

TEST_F(TranscodeTest, EncoderThatCannotOpenFailsAndLeavesNoEmptyFile) {
    const std::string in = MakeInput("in.mkv");
    const std::string out = Dir.File("out.avi");
    Prepare(in, out, {{"vcodec", "h263"}}); // H.263 takes only its own picture sizes
    // The encoder's own reason follows.
    EXPECT_THAT(ErrorOf([&] { C.Transcode(); }),
                ::testing::StartsWith("Error while opening encoder for output stream #0.0 (Video) - "
                                      "maybe incorrect parameters such as bit_rate, rate, width or "
                                      "height: The specified picture size of 160x120 is not valid"));
    // The mapping is logged even though the run fails, which shows that streams were matched
    // before the encoder was opened.
    EXPECT_TRUE(Logged(llVerbose, "Stream mapping:"));
    C.CloseCodecs();
    C.FreeConversionState();
    // The file is looked for only after codecs and state are released, when nothing of the failed
    // run may remain on disk.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(C.Finished());
}

} // namespace
} // namespace lumavid::test

// The packet loop: joining inputs into one output, the limits that end a run (recording time,
// file size, frame count, the shortest input), timestamp discontinuities and damaged inputs.

#include "engine/TranscodeTestDriver.h"
#include "support/FileBytes.h"

#include <algorithm>
#include <filesystem>

namespace lumavid::test {
namespace {

// One packet of a file as read back (seconds).
struct TPacketFacts {
    int Type;
    double Time; // pts, else dts
    double Duration;
    int Size;
};

std::vector<TPacketFacts> ReadPackets(const std::string& path) {
    std::vector<TPacketFacts> packets;
    ForEachPacket(OpenConverted(path).get(), [&](const AVStream& st, const AVPacket& pkt) {
        const double tb = TickSeconds(st);
        packets.push_back(
            {st.codecpar->codec_type, PacketTime(pkt) * tb, pkt.duration * tb, pkt.size});
    });
    return packets;
}

// The presentation times of one stream kind, in order.
std::vector<double> SortedTimes(const std::vector<TPacketFacts>& packets, int type) {
    std::vector<double> times;
    for (const TPacketFacts& p : packets)
        if (p.Type == type) times.push_back(p.Time);
    std::sort(times.begin(), times.end());
    return times;
}

// The largest step between two neighbouring times (0 for fewer than two).
double LargestStep(const std::vector<double>& times) {
    double step = 0;
    for (size_t i = 1; i < times.size(); ++i)
        step = std::max(step, times[i] - times[i - 1]);
    return step;
}

class TranscodeLoopTest : public TranscodeTest {
protected:
    // A clip of the given length with 25 pictures per second.
    std::string Clip(const std::string& name, double seconds, TMediaSpec spec = {}) {
        spec.Duration = seconds;
        return MakeInput(name, spec);
    }

    // True when a line starting with prefix was logged at level.
    bool LoggedPrefix(TLogLevel level, const std::string& prefix) const {
        return std::any_of(Logs.begin(), Logs.end(), [&](const auto& line) {
            return line.first == level && line.second.rfind(prefix, 0) == 0;
        });
    }

    // Opens every input, applies the options, creates the output and runs.
    bool ConvertInputs(const std::vector<std::string>& inputs, const std::string& out,
                       const TOptionList& options, bool join) {
        for (const std::string& in : inputs)
            EXPECT_TRUE(C.OpenInputFile(in)) << C.LastErrMsg();
        for (const auto& [name, value] : options)
            C.ParseOption(name, value);
        const int outputs = C.OpenOutputFile(out, join);
        EXPECT_EQ(outputs, join ? static_cast<int>(inputs.size()) : 1) << C.LastErrMsg();
        if (outputs < 1) return false;
        C.Transcode();
        C.FreeConversionState();
        return C.Finished();
    }
};

// ---- Join mode ----------------------------------------------------------------------------------

class TranscodeJoinTest : public TranscodeLoopTest, public ::testing::WithParamInterface<int> {};

TEST_P(TranscodeJoinTest, ConvertsTheInputsOneAfterTheOtherIntoOneOutput) {
    const int count = GetParam();
    std::vector<std::string> inputs;
    for (int i = 0; i < count; ++i)
        inputs.push_back(Clip("in" + std::to_string(i) + ".mkv", 1.0));
    std::vector<TProgressInfo> reports;
    C.Events().OnProgress = [&](const TProgressInfo& info) { reports.push_back(info); };
    C.ReportInterval = 0;
    const std::string out = Dir.File("joined.mp4");
    ASSERT_TRUE(ConvertInputs(inputs, out, {{"acodec", "aac"}}, true));

    const auto packets = ReadPackets(out);
    const std::vector<double> video = SortedTimes(packets, AVMEDIA_TYPE_VIDEO);
    const std::vector<double> audio = SortedTimes(packets, AVMEDIA_TYPE_AUDIO);
    ASSERT_EQ(video.size(), size_t(25 * count)); // every picture of every input, once
    EXPECT_NEAR(video.front(), 0, 0.001);
    EXPECT_LE(LargestStep(video), 0.041); // the next input starts one frame after the last
    EXPECT_LE(LargestStep(audio), 1024.0 / 44100 + 0.001);
    const auto spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    const auto inputSpans = ReadStreamSpans(inputs[0]);
    const TStreamSpan* in = FindSpan(inputSpans, AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(in, nullptr);
    EXPECT_NEAR(v->End - v->Start, count * 1.0, 0.05);
    EXPECT_NEAR(a->End - a->Start, count * (in->End - in->Start), 0.05);
    EXPECT_NEAR(v->End, a->End, 0.05);

    // Progress follows the input being converted; the last report carries -1 and the totals.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().FileIndex, 0);
    for (size_t i = 1; i + 1 < reports.size(); ++i)
        EXPECT_GE(reports[i].FileIndex, reports[i - 1].FileIndex);
    EXPECT_EQ(reports[reports.size() - 2].FileIndex, count - 1);
    for (int file = 0; file < count; ++file)
        EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [&](const TProgressInfo& r) {
            return r.FileIndex == file;
        })) << file;
    const TProgressInfo& last = reports.back();
    EXPECT_EQ(last.FileIndex, -1);
    EXPECT_EQ(last.FrameNumber, 25 * count); // frame numbers carry on from file to file
    EXPECT_NEAR(double(last.CurrentDuration), count * 1e6, 60000);
    EXPECT_NEAR(double(last.TotalDuration), count * 1e6, 60000);
    // While a later input is converted the position is past the earlier ones.
    for (const TProgressInfo& r : reports) {
        if (r.FileIndex > 0) {
            EXPECT_GT(r.CurrentDuration, r.FileIndex * 1e6 - 60000);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, TranscodeJoinTest, ::testing::Values(2, 3));

// ---- Limits -------------------------------------------------------------------------------------

TEST_F(TranscodeLoopTest, RecordingTimeEndsBothStreams) {
    const std::string in = Clip("in.mkv", 2.0);
    const std::string out = Dir.File("out.avi");
    ASSERT_TRUE(Convert(in, out, {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"t", "0.5"}}));
    const auto spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->Packets, 13); // pictures up to the one that reaches 0.5 s
    // Audio to within a decoded frame, the encoder frame waiting to be filled and its padding.
    EXPECT_GE(a->End - a->Start, 0.5);
    EXPECT_LE(a->End - a->Start, 0.58);
}

// Pictures every half second against audio in small steps: the smallest output position reaches
// the limit with the audio, the largest one with the picture that passes it. Raw pictures come out
// of their decoder as their packets go in.
TEST_F(TranscodeLoopTest, MaxRecordingTimeComparesTheLargestPosition) {
    TMediaSpec spec;
    spec.VideoCodec = "rawvideo";
    spec.FrameRate = {2, 1};
    const std::string in = Clip("in.mkv", 3.0, spec);
    double audioEnd[2] = {};
    for (const bool useMax : {false, true}) {
        C.ResetOptionState();
        TOutputOptions options;
        options.TimeLength = 1200000;
        options.UseMaxRecordingTime = useMax;
        options.VideoCodec = "mpeg4";
        options.AudioCodec = "libmp3lame";
        const std::string out = Dir.File(useMax ? "max.mkv" : "min.mkv");
        ASSERT_TRUE(C.OpenInputFile(in)) << C.LastErrMsg();
        C.ApplyOutputRecord(options);
        ASSERT_EQ(C.OpenOutputFile(out, false), 1) << C.LastErrMsg();
        C.Transcode();
        C.FreeConversionState();
        ASSERT_TRUE(C.Finished());
        const auto spans = ReadStreamSpans(out);
        const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
        const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(v && a);
        EXPECT_EQ(v->Packets, 3) << useMax; // 0, 0.5 and 1.0 s: the third passes 1.2 s
        audioEnd[useMax] = a->End;
    }
    EXPECT_NEAR(audioEnd[0], 1.2, 0.06);
    EXPECT_NEAR(audioEnd[1], 1.0, 0.06); // the picture at 1.0 s ended the run
}

// Raw pictures leave their decoder as their packets go in, so the output's streams advance together
// and the muxer holds back little.
TEST_F(TranscodeLoopTest, SizeLimitEndsSoonAfterTheOutputPassesIt) {
    TMediaSpec spec;
    spec.VideoCodec = "rawvideo";
    const std::string in = Clip("in.mkv", 2.0, spec);
    const TOptionList options = {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"b", "800000"}};
    const std::string full = Dir.File("full.avi");
    ASSERT_TRUE(Convert(in, full, options));
    const auto fullSize = static_cast<int64_t>(std::filesystem::file_size(full));
    int largestPacket = 0;
    for (const TPacketFacts& p : ReadPackets(full))
        largestPacket = std::max(largestPacket, p.Size);

    C.ResetOptionState();
    const int64_t limit = fullSize / 4;
    const std::string cut = Dir.File("cut.avi");
    TOptionList limited = options;
    limited.push_back({"fs", std::to_string(limit)});
    ASSERT_TRUE(Convert(in, cut, limited));
    const auto cutSize = static_cast<int64_t>(std::filesystem::file_size(cut));
    EXPECT_GT(cutSize, limit);
    // One more packet, its chunk header and the index written at the end.
    EXPECT_LT(cutSize, limit + largestPacket + 4096);
    const auto spans = ReadStreamSpans(cut); // the trailer was written
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_GT(v->Packets, 3);
    EXPECT_LT(v->Packets, 40);
}

TEST_F(TranscodeLoopTest, FrameLimitEndsTheLoop) {
    TMediaSpec spec; // raw: pictures leave their decoder as their packets go in
    spec.VideoCodec = "rawvideo";
    const std::string in = Clip("in.mkv", 2.0, spec);
    const std::string out = Dir.File("out.avi");
    ASSERT_TRUE(
        Convert(in, out, {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"vframes", "10"}}));
    const auto spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->Packets, 10);
    EXPECT_LT(a->End, 0.6); // reading stopped with the tenth picture
}

TEST_F(TranscodeLoopTest, ShortestEndsWithTheShorterInput) {
    TMediaSpec pictures;
    pictures.Audio = false;
    TMediaSpec tone;
    tone.Video = false;
    const std::string video = Clip("video.mkv", 2.0, pictures);
    const std::string audio = Clip("audio.mka", 1.0, tone);
    const TOptionList maps = {{"vcodec", "mpeg4"}, {"map", "0.0"}, {"map", "1.0"}};
    double videoEnd[2] = {};
    for (const bool shortest : {false, true}) {
        C.ResetOptionState();
        TOptionList options = maps;
        if (shortest) options.push_back({"shortest", ""});
        const std::string out = Dir.File(shortest ? "short.avi" : "long.avi");
        ASSERT_TRUE(ConvertInputs({video, audio}, out, options, false));
        const auto spans = ReadStreamSpans(out);
        const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
        const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(v && a);
        EXPECT_NEAR(a->End, 1.0, 0.05);
        videoEnd[shortest] = v->End;
    }
    EXPECT_NEAR(videoEnd[0], 2.0, 0.05);
    // Also the pictures the decoder still held when the sound ended stay out.
    EXPECT_NEAR(videoEnd[1], 1.0, 0.041);
}

// ---- Timestamps ---------------------------------------------------------------------------------

struct TJumpCase {
    TOptionList Options;
    bool Corrected;
};

class TranscodeDiscontinuityTest : public TranscodeLoopTest,
                                   public ::testing::WithParamInterface<TJumpCase> {};

TEST_P(TranscodeDiscontinuityTest, TransportStreamJumpIsTakenOutUnlessTimestampsAreKept) {
    TMediaSpec spec;
    spec.Container = "mpegts";
    spec.TimestampJump = 20;
    const std::string in = Clip("jump.ts", 2.0, spec);
    GlobalLogger().SetLogLevel(llDebug);
    TOptionList options = {{"v", "3"}};
    options.insert(options.end(), GetParam().Options.begin(), GetParam().Options.end());
    const std::string out = Dir.File("out.mkv");
    ASSERT_TRUE(Convert(in, out, options));
    const auto packets = ReadPackets(out);
    const std::vector<double> video = SortedTimes(packets, AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(video.size(), 50u);
    EXPECT_EQ(LoggedPrefix(llVerbose, "timestamp discontinuity "), GetParam().Corrected);
    if (GetParam().Corrected) {
        EXPECT_LE(LargestStep(video), 0.041);
        EXPECT_NEAR(video.back() - video.front(), 1.96, 0.01);
    } else {
        EXPECT_NEAR(LargestStep(video), 20.04, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TranscodeDiscontinuityTest,
                         ::testing::Values(TJumpCase{{}, true}, TJumpCase{{{"copyts", ""}}, false},
                                           TJumpCase{{{"dts_delta_threshold", "30"}}, false}));

// ---- Damaged inputs -----------------------------------------------------------------------------

struct TTruncateCase {
    const char* Name;
    const char* Container;
    double Kept; // share of the file's bytes
};

class TranscodeTruncatedTest : public TranscodeLoopTest,
                               public ::testing::WithParamInterface<TTruncateCase> {};

TEST_P(TranscodeTruncatedTest, ConvertsWhatCanBeReadAndEnds) {
    const TTruncateCase& c = GetParam();
    TMediaSpec spec;
    spec.Container = c.Container;
    spec.Duration = 2.0;
    const std::string whole = MakeInput(std::string("whole.") + c.Name, spec);
    spec.TruncateTo = static_cast<int64_t>(double(std::filesystem::file_size(whole)) * c.Kept);
    const std::string in = MakeInput(std::string("cut.") + c.Name, spec);
    const std::string out = Dir.File("out.mkv");
    ASSERT_TRUE(Convert(in, out, {{"acodec", "libmp3lame"}}));
    const auto spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    EXPECT_GT(v->Packets, 10);
    EXPECT_LT(v->Packets, 45);
    EXPECT_LE(v->End, 2.0);
    EXPECT_LE(a->End, 2.05);
}

INSTANTIATE_TEST_SUITE_P(Containers, TranscodeTruncatedTest,
                         ::testing::Values(TTruncateCase{"avi", "avi", 0.5},
                                           TTruncateCase{"ts", "mpegts", 0.5},
                                           TTruncateCase{"mkv", "matroska", 0.6}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TranscodeLoopTest, Mp4CutBeforeItsIndexCannotBeOpened) {
    TMediaSpec spec;
    const std::string whole = MakeInput("whole.mp4", spec);
    spec.TruncateTo = static_cast<int64_t>(double(std::filesystem::file_size(whole)) * 0.6);
    const std::string in = MakeInput("cut.mp4", spec);
    EXPECT_FALSE(C.OpenInputFile(in));
    EXPECT_FALSE(C.LastErrMsg().empty());
}

// ---- Damaged inputs: what the run must still do right -------------------------------------------

// A WAV file cut three bytes into its samples: it opens, but its one packet holds less than a
// sample of each channel, so not one packet reaches the output.
TEST_F(TranscodeLoopTest, InputWithoutDecodablePacketsFailsAndLeavesNoOutput) {
    TMediaSpec spec;
    spec.Video = false;
    const std::string whole = MakeInput("whole.wav", spec);
    const std::string bytes = ReadBytes(whole);
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    const std::string in = Dir.File("cut.wav");
    WriteBytes(in, bytes.substr(0, data + 8 + 3));
    const std::string out = Dir.File("out.mka");
    ASSERT_NO_FATAL_FAILURE(Prepare(in, out, {}));
    try {
        C.Transcode();
        ADD_FAILURE() << "a run without packets counts as converted";
    } catch (const FFmpegException& e) {
        EXPECT_EQ(std::string(e.what()), "no stream could be decoded from " + in);
    }
    C.CloseCodecs();
    C.FreeConversionState();
    EXPECT_FALSE(C.Finished());
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The last picture of a PNG stream is garbage: a threaded decoder reports it while it is drained,
// and the encoders (x264 holds its look-ahead) must be drained all the same.
TEST_F(TranscodeLoopTest, DecodeErrorWhileDrainingStillDrainsTheEncoders) {
    TMediaSpec spec;
    spec.Container = "matroska";
    spec.Audio = false;
    spec.VideoCodec = "png";
    spec.PixelFormat = AV_PIX_FMT_RGB24;
    spec.DamagedVideoPacket = 24;
    const std::string in = MakeInput("damaged-end.mkv", spec);
    const std::string out = Dir.File("out.mkv");
    ASSERT_TRUE(Convert(in, out, {{"vcodec", "libx264"}}));
    const std::vector<TStreamSpan> spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_GE(v->Packets, 24);
}

// The second half of the clip is a day later. A container without timestamp discontinuities
// (Matroska) into one of constant rate (AVI): the output resyncs instead of filling the day.
TEST_F(TranscodeLoopTest, TimestampJumpOfADayIsResyncedNotFilled) {
    TMediaSpec spec;
    spec.Container = "matroska";
    spec.TimestampJump = 86400;
    const std::string in = Clip("jump.mkv", 1.0, spec);
    const std::string out = Dir.File("out.avi");
    ASSERT_TRUE(Convert(in, out, {{"vcodec", "mpeg4"}, {"acodec", "mp2"}}));
    const std::vector<TStreamSpan> spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->Packets, 25, 2);
    EXPECT_EQ(S().Fnb_frames_dup, 0);
}

// A jump of 3 s (below the resync distance) is filled with duplicates; the recording time ends
// the filling itself, not only the next packet.
TEST_F(TranscodeLoopTest, DuplicatesStopAtTheRecordingTime) {
    TMediaSpec spec;
    spec.Container = "matroska";
    spec.Audio = false;
    spec.TimestampJump = 3;
    const std::string in = Clip("gap.mkv", 1.0, spec);
    const std::string out = Dir.File("out.avi");
    ASSERT_TRUE(Convert(in, out, {{"vcodec", "mpeg4"}, {"t", "2"}}));
    const std::vector<TStreamSpan> spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_LE(v->End, 2.05);
    EXPECT_GE(v->End, 1.9);
}

// A stop that comes while the last pictures are drained (all input read; B-frames hold the last
// one back) lets the output complete: the run counts as finished.
TEST_F(TranscodeLoopTest, StopDuringTheFinalFlushCountsAsFinished) {
    TMediaSpec spec;
    spec.Container = "matroska";
    spec.Audio = false;
    spec.VideoCodec = "mpeg4";
    spec.MaxBFrames = 2;
    const std::string in = MakeInput("bframes.mkv", spec);
    const std::string out = Dir.File("out.mkv");
    int pictures = 0;
    C.Events().OnCustomHook = [&](THookInfo& info) {
        info.Update = false;
        if (++pictures == 25) C.RequestStop(); // the last picture
    };
    ASSERT_TRUE(Convert(in, out, {{"vcodec", "mpeg4"}}));
    EXPECT_EQ(pictures, 25);
    const std::vector<TStreamSpan> spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Packets, 25);
}

} // namespace
} // namespace lumavid::test

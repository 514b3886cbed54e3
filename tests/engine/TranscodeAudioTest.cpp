// The audio path: the volume applied to decoded samples and the drift correction that keeps the
// output's samples in step with the input's timestamps. 16-bit PCM in and out lets the tests
// compare the samples themselves.

#include "engine/TranscodeTestDriver.h"

#include <algorithm>
#include <cstring>

namespace lumavid::test {
namespace {

constexpr int kRate = 44100;

// Every sample of the first audio stream (16-bit PCM, channels interleaved).
std::vector<int16_t> ReadSamples(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (FF.avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        throw FFmpegException("cannot open " + path);
    TInputFormatContextPtr ctx(raw);
    std::vector<int16_t> samples;
    TPacketPtr pkt(FF.av_packet_alloc());
    while (FF.av_read_frame(raw, pkt.get()) >= 0) {
        if (raw->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            const size_t at = samples.size();
            samples.resize(at + size_t(pkt->size) / 2);
            std::memcpy(samples.data() + at, pkt->data, size_t(pkt->size) / 2 * 2);
        }
        FF.av_packet_unref(pkt.get());
    }
    return samples;
}

// Stereo frames whose two samples are both 0.
int SilentFrames(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX) {
    int count = 0;
    for (size_t i = from * 2; i + 1 < samples.size() && i / 2 < to; i += 2)
        if (samples[i] == 0 && samples[i + 1] == 0) ++count;
    return count;
}

class TranscodeAudioTest : public TranscodeTest {
protected:
    void SetUp() override {
        TranscodeTest::SetUp();
        GlobalLogger().SetLogLevel(llDebug);
    }

    // Audio only, never silent: 1000 on the left, -1000 on the right.
    static TMediaSpec Tone(const std::string& container = {}) {
        TMediaSpec spec;
        spec.Container = container;
        spec.Video = false;
        spec.SamplePattern = {1000, -1000};
        return spec;
    }

    // Converts in (opened after inputOptions) to 16-bit PCM in WAV; the samples written.
    std::vector<int16_t> ConvertToPcm(const std::string& in, const TOptionList& inputOptions,
                                      const TOptionList& outputOptions) {
        for (const auto& [name, value] : inputOptions)
            C.ParseOption(name, value);
        const std::string out = Dir.File("out" + std::to_string(++FRuns) + ".wav");
        EXPECT_TRUE(Convert(in, out, outputOptions));
        return ReadSamples(out);
    }

    bool LoggedPrefix(TLogLevel level, const std::string& prefix) const {
        return std::any_of(Logs.begin(), Logs.end(), [&](const auto& line) {
            return line.first == level && line.second.rfind(prefix, 0) == 0;
        });
    }

private:
    int FRuns = 0;
};

// ---- Volume -------------------------------------------------------------------------------------

struct TVolumeCase {
    const char* Volume;
    std::vector<int16_t> Expected; // for the input pattern below
};

class TranscodeVolumeTest : public TranscodeAudioTest,
                            public ::testing::WithParamInterface<TVolumeCase> {};

TEST_P(TranscodeVolumeTest, ScalesEverySampleWithinRange) {
    TMediaSpec spec = Tone();
    spec.SamplePattern = {20000, -20000, 1000, -1000, 16383, -16384, 0, 1};
    spec.Duration = 0.2;
    const std::string in = MakeInput("in.wav", spec);
    const std::vector<int16_t> out = ConvertToPcm(in, {}, {{"vol", GetParam().Volume}});
    ASSERT_EQ(out.size(), size_t(0.2 * kRate) * 2);
    const std::vector<int16_t>& expected = GetParam().Expected;
    size_t wrong = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != expected[i % expected.size()]) ++wrong;
    EXPECT_EQ(wrong, 0u) << "first samples " << out[0] << " " << out[1] << " " << out[2];
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, TranscodeVolumeTest,
    ::testing::Values(TVolumeCase{"256", {20000, -20000, 1000, -1000, 16383, -16384, 0, 1}},
                      TVolumeCase{"512", {32767, -32768, 2000, -2000, 32766, -32768, 0, 2}},
                      TVolumeCase{"128", {10000, -10000, 500, -500, 8192, -8192, 0, 1}}));

// ---- Drift correction ---------------------------------------------------------------------------

struct TStartCase {
    const char* Offset;    // of the input's timestamps, seconds
    const char* Method;    // "async"
    int Frames;            // stereo frames written
    int LeadingSilence;    // silent frames at the start
    const char* LogPrefix; // a line logged at verbosity 3, or null for none of either kind
};

class TranscodeAudioStartTest : public TranscodeAudioTest,
                                public ::testing::WithParamInterface<TStartCase> {};

// The first audio is aligned to its timestamp with sync method 1, whatever the threshold; the
// default method lets the samples follow their own count.
TEST_P(TranscodeAudioStartTest, AlignsTheFirstAudioWithItsTimestamp) {
    const TStartCase& c = GetParam();
    const std::string in = MakeInput("in.wav", Tone());
    const std::vector<int16_t> out =
        ConvertToPcm(in, {{"itsoffset", c.Offset}}, {{"async", c.Method}, {"v", "3"}});
    EXPECT_NEAR(double(out.size()) / 2, c.Frames, 2);
    EXPECT_NEAR(SilentFrames(out, 0, size_t(c.LeadingSilence) + 10), c.LeadingSilence, 2);
    EXPECT_EQ(SilentFrames(out, size_t(c.LeadingSilence) + 10), 0);
    if (c.LogPrefix != nullptr)
        EXPECT_TRUE(LoggedPrefix(llVerbose, c.LogPrefix));
    else
        EXPECT_FALSE(LoggedPrefix(llVerbose, "adding ") || LoggedPrefix(llVerbose, "discarding "));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranscodeAudioStartTest,
    ::testing::Values(
        TStartCase{"0.3", "0", kRate, 0, nullptr},
        TStartCase{"0.001134", "1", kRate, 0, nullptr}, // 50 samples late: within the tolerance
        TStartCase{"0.001157", "1", kRate + 51, 51, "adding "}, // 51 samples late
        TStartCase{"0.3", "1", kRate + 13230, 13230, "adding 13230 audio samples of silence"},
        TStartCase{"-0.2", "0", kRate, 0, nullptr},
        TStartCase{"-0.2", "1", kRate - 8820, 0, "discarding "}));

// A gap of half a second in the middle of the audio.
TEST_F(TranscodeAudioTest, GapAboveTheThresholdIsFilledWithSilence) {
    TMediaSpec spec = Tone("matroska");
    spec.AudioCodec = "pcm_s16le";
    spec.TimestampJump = 0.5;
    const std::string in = MakeInput("gap.mka", spec);
    const std::vector<int16_t> plain = ConvertToPcm(in, {}, {});
    EXPECT_EQ(plain.size(), size_t(kRate) * 2);
    EXPECT_EQ(SilentFrames(plain), 0);

    C.ResetOptionState();
    const std::vector<int16_t> synced = ConvertToPcm(in, {}, {{"async", "1"}, {"v", "3"}});
    EXPECT_NEAR(double(synced.size()) / 2, kRate * 1.5, 50);
    EXPECT_NEAR(SilentFrames(synced), kRate / 2, 50);
    EXPECT_EQ(SilentFrames(synced, 0, kRate / 2), 0); // the silence is where the gap is
    EXPECT_TRUE(LoggedPrefix(llVerbose, "adding "));
}

// After the start is aligned, a gap below the threshold is left to the stretching of sync methods
// above 1; method 1 leaves it alone.
TEST_F(TranscodeAudioTest, DriftBelowTheThresholdIsStretchedOnlyAboveMethodOne) {
    TMediaSpec spec = Tone("matroska");
    spec.AudioCodec = "pcm_s16le";
    spec.TimestampJump = 0.05; // 2205 samples: above 50, below 0.1 s
    const std::string in = MakeInput("drift.mka", spec);
    const int start = 13230; // 0.3 s of silence first
    const std::vector<int16_t> method1 =
        ConvertToPcm(in, {{"itsoffset", "0.3"}}, {{"async", "1"}, {"v", "3"}});
    EXPECT_NEAR(double(method1.size()) / 2, start + kRate, 50);
    EXPECT_FALSE(LoggedPrefix(llVerbose, "compensating audio timestamp drift:"));

    C.ResetOptionState();
    Logs.clear();
    const std::vector<int16_t> stretched =
        ConvertToPcm(in, {{"itsoffset", "0.3"}}, {{"async", "1000"}, {"v", "3"}});
    const double added = double(stretched.size()) / 2 - (start + kRate);
    EXPECT_GT(added, 200);  // stretched towards the gap ...
    EXPECT_LT(added, 2255); // ... but never more than it
    EXPECT_NEAR(SilentFrames(stretched, 0, start + 10), start, 2);
    EXPECT_TRUE(std::any_of(Logs.begin(), Logs.end(), [](const auto& line) {
        return line.second.rfind("compensating audio timestamp drift:", 0) == 0 &&
               line.second.find(" compensation:1000 in:44100") != std::string::npos;
    }));
    EXPECT_FALSE(LoggedPrefix(llVerbose, "adding 2")); // no silence for the gap (about 2205)
}

// Timestamps that disagree with the sample count: 1 s of samples stamped over 0.6 s. Without a
// sync method the output still ends where the timestamps put each stream; a gap stays a gap.
TEST_F(TranscodeAudioTest, AudioFollowsTimestampsThatSayItIsShorterThanItsSamples) {
    TMediaSpec spec;
    spec.Container = "matroska";
    spec.AudioCodec = "pcm_s16le";
    spec.AudioTimeScale = 0.6;
    const std::string in = MakeInput("squeezed.mkv", spec);
    const std::string out = Dir.File("out.mkv");
    ASSERT_TRUE(Convert(in, out, {{"vcodec", "mpeg4"}, {"acodec", "libvorbis"}}));
    const std::vector<TStreamSpan> spans = ReadStreamSpans(out);
    const TStreamSpan* v = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    const TStreamSpan* a = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(v && a);
    EXPECT_NEAR(v->End, 1.0, 0.05);
    EXPECT_NEAR(a->End, 0.6, 0.2);
}

} // namespace
} // namespace lumavid::test

// Damaged inputs: runs that end, outputs that keep the input's timeline, and stops that leave no
// working file without content. Each run is watched: one that has not ended after 30 s is
// stopped and fails its test.

#include "engine/TranscodeTestDriver.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace lumavid::test {
namespace {

// Stops the converter when the run it watches has not ended in time.
class TWatchdog {
public:
    explicit TWatchdog(TCustomFFmpeg& converter)
        : FThread([this, &converter] {
              std::unique_lock lock(FLock);
              if (!FEnded.wait_for(lock, std::chrono::seconds(30), [this] { return FDone; })) {
                  FFired = true;
                  converter.RequestStop();
              }
          }) {}
    ~TWatchdog() { End(); }
    // Ends the watch; true when the run had to be stopped.
    bool End() {
        {
            std::lock_guard lock(FLock);
            FDone = true;
        }
        FEnded.notify_all();
        if (FThread.joinable()) FThread.join();
        return FFired;
    }

private:
    std::mutex FLock;
    std::condition_variable FEnded;
    bool FDone = false;
    bool FFired = false;
    std::thread FThread;
};

// The options of the catalogue's iPod and MP4 H.264 items, as the option builder gives them.
const TOptionList kIpod{{"f", "ipod"},     {"vcodec", "mpeg4"}, {"s", "320x240"}, {"b", "768k"},
                        {"acodec", "aac"}, {"ar", "44100"},     {"ac", "2"},      {"ab", "128k"}};
const TOptionList kMp4H264{{"f", "mp4"},   {"vcodec", "libx264"}, {"s", "640x480"},
                           {"b", "1000k"}, {"acodec", "aac"},     {"ar", "44100"},
                           {"ac", "2"},    {"ab", "128k"}};

class DamagedInputTest : public TranscodeTest {
protected:
    // Converts under the watchdog; true when the run reached its end by itself.
    bool WatchedConvert(const std::string& in, const std::string& out, const TOptionList& options) {
        TWatchdog watchdog(C);
        bool finished = false;
        try {
            finished = Convert(in, out, options);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "conversion failed: " << e.what();
            C.CloseCodecs();
            C.FreeConversionState();
        }
        EXPECT_FALSE(watchdog.End()) << "the run did not end within 30 s";
        return finished;
    }
};

struct TMpegMutant {
    const char* Name;
    const char* Container;
    const char* VideoCodec;
    const TOptionList* Options;
};

// MPEG streams whose sequence header in the middle is zeroed from its frame rate on, with the
// pictures after it: the run ends, and the output keeps about the input's pictures and length.
class DamagedMpegTest : public DamagedInputTest,
                        public ::testing::WithParamInterface<TMpegMutant> {};

TEST_P(DamagedMpegTest, ConvertsToAboutTheInputsPicturesAndLength) {
    const TMpegMutant& mutant = GetParam();
    TMediaSpec spec;
    spec.Container = mutant.Container;
    spec.VideoCodec = mutant.VideoCodec;
    spec.AudioCodec = "mp2";
    spec.Width = 176;
    spec.Height = 144;
    spec.Duration = 2;
    spec.Damage.Count = 300;
    spec.Damage.At = 0.25;
    spec.Damage.Marker = std::string("\0\0\1\xb3", 4); // a sequence header
    spec.Damage.Offset = 7;                            // its frame rate code on
    const std::string in = MakeInput(std::string("mutant.") + mutant.Name, spec);
    const TStreamSpan input = ReadVideoFrameSpan(in);
    const std::string out = Dir.File("out.mp4");

    ASSERT_TRUE(WatchedConvert(in, out, *mutant.Options));
    const TStreamSpan output = ReadVideoFrameSpan(out);
    // The damage may leave the demuxer guessing the field rate, twice the picture rate.
    EXPECT_GE(output.Packets, input.Packets - 8);
    EXPECT_LE(output.Packets, 2 * input.Packets + 8);
    EXPECT_NEAR(output.End - output.Start, input.End - input.Start, 0.5);
    const std::vector<TStreamSpan> spans = ReadStreamSpans(out);
    const TStreamSpan* audio = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_NEAR(audio->End, output.End, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Mutants, DamagedMpegTest,
                         ::testing::Values(TMpegMutant{"mpg", "mpeg", "mpeg1video", &kIpod},
                                           TMpegMutant{"ts", "mpegts", "mpeg2video", &kMp4H264}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A stop before the first packet was written leaves a header and nothing else: no working file
// stays behind.
TEST_F(DamagedInputTest, StopBeforeAnythingWasWrittenRemovesTheOutput) {
    const std::string in = MakeInput("in.mkv");
    const std::string out = Dir.File("out.mp4");
    C.Events().PauseGate = [this] { C.RequestStop(); };
    EXPECT_FALSE(WatchedConvert(in, out, kIpod));
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace lumavid::test

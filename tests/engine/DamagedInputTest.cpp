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
    const char* Extension;
    const char* Container;
    const char* VideoCodec;
    const TOptionList* Options;
    double Duration;
    double At;          // fraction of the file where the damage looks for its marker
    const char* Marker; // four bytes: a start code
    int Offset;         // the damage starts this far past the marker
    int Count;          // zeros written
};

void PrintTo(const TMpegMutant& mutant, std::ostream* os) {
    *os << mutant.Name;
}

// MPEG streams with damaged headers in the middle: the run ends, and the output keeps about the
// input's pictures and length.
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
    spec.Duration = mutant.Duration;
    spec.Damage.Count = mutant.Count;
    spec.Damage.At = mutant.At;
    spec.Damage.Marker = std::string(mutant.Marker, 4);
    spec.Damage.Offset = mutant.Offset;
    const std::string in = MakeInput(std::string("mutant.") + mutant.Extension, spec);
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

// A sequence header zeroed from its frame rate code on, with the pictures after it; the time
// stamp of an audio packet zeroed, which the demuxer gives as a jump seconds back.
constexpr char kSequenceHeader[] = "\0\0\1\xb3";
constexpr char kAudioPacket[] = "\0\0\1\xc0";
INSTANTIATE_TEST_SUITE_P(
    Mutants, DamagedMpegTest,
    ::testing::Values(TMpegMutant{"SequenceHeaderMpg", "mpg", "mpeg", "mpeg1video", &kIpod, 2, 0.25,
                                  kSequenceHeader, 7, 300},
                      TMpegMutant{"SequenceHeaderTs", "ts", "mpegts", "mpeg2video", &kMp4H264, 2,
                                  0.25, kSequenceHeader, 7, 300},
                      TMpegMutant{"AudioTimestampMpg", "mpg", "mpeg", "mpeg1video", &kIpod, 3, 0.8,
                                  kAudioPacket, 8, 64}),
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

// A stop once the encoder has written pictures does not wait for it to encode those its
// look-ahead holds: the output keeps what was written.
TEST_F(DamagedInputTest, StopDoesNotWaitForTheEncodersLookAhead) {
    TMediaSpec spec;
    spec.Audio = false;
    spec.Duration = 4;
    const std::string in = MakeInput("in.mkv", spec);
    const std::string out = Dir.File("out.mp4");
    int pictures = 0;
    C.Events().OnCustomHook = [&](THookInfo& info) {
        info.Update = false;
        if (++pictures == 80) C.RequestStop(); // twice the encoder's look-ahead
    };
    EXPECT_FALSE(WatchedConvert(in, out, kMp4H264));
    const TStreamSpan video = ReadVideoFrameSpan(out);
    EXPECT_GT(video.Packets, 0);
    EXPECT_LE(video.Packets, pictures - 30);
}

} // namespace
} // namespace lumavid::test

// lumavid-cli and the names of its outputs: a final name never replaces a file, each job's output
// is named as soon as it ends, names the file system refuses are shortened, file names are taken
// as the file system's bytes, and a stop at any moment is reported as one.

#include "support/CliTestSupport.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <thread>

extern "C" {
#include <libavutil/avutil.h>
}

namespace lumavid::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kIpodProfile = "iPod/iPod Video 320x240";
constexpr const char* kH264Profile = "MP4/MP4 H.264 640x480";

TMediaSpec Clip(double seconds, int width = 176, int height = 144) {
    TMediaSpec spec;
    spec.Duration = seconds;
    spec.Width = width;
    spec.Height = height;
    spec.FrameRate = {90000, 2999}; // a phone's rate
    return spec;
}

double Seconds(const std::string& path) {
    return double(ReadMediaFacts(path).Duration) / 1e6;
}

// Waits until the program catches SIGTERM: its conversion set-up has begun.
bool WaitUntilSignalsAreCaught(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("SigCgt:") &&
                (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1))
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The same file converted by two runs at once, the second cut to a range: the first run is held
// between planning its name and naming its output while the second runs through. Each run keeps
// its output and prints the name it really wrote.
TEST_F(CliTest, TwoRunsAtOnceKeepBothOutputs) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/clip.mp4", Clip(6.0, 320, 240));
    const pid_t first =
        Start({"convert", "--profile", kIpodProfile, "--output", out, in + "/clip.mp4"}, "first");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Names(out).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    ASSERT_THAT(Names(out), ElementsAre("~temp_ipod.mp4")) << "the first run ended too soon";
    const TCliResult second = Run({"convert", "--profile", kIpodProfile, "--output", out, "--start",
                                   "0", "--end", "1", in + "/clip.mp4"});
    ASSERT_EQ(kill(first, SIGCONT), 0);
    const TCliResult whole = Wait(first);
    ASSERT_EQ(whole.Status, 0) << whole.Err;
    ASSERT_EQ(second.Status, 0) << second.Err;
    EXPECT_EQ(second.Out, out + "/clip_ipod.mp4\n");
    EXPECT_EQ(whole.Out, out + "/clip_1_ipod.mp4\n");
    EXPECT_THAT(Names(out), ElementsAre("clip_1_ipod.mp4", "clip_ipod.mp4"));
    EXPECT_NEAR(Seconds(out + "/clip_ipod.mp4"), 1.0, 0.2);
    EXPECT_NEAR(Seconds(out + "/clip_1_ipod.mp4"), 6.0, 0.2);
}

// Runs started at the same moment into one folder, as a batch spread over machines starts them:
// each claims its working file as it chooses it, so none finds the one it chose being written by
// another. Three rounds of three runs of the same file.
TEST_F(CliTest, RunsStartedTogetherChooseTheirWorkingFilesApart) {
    const std::string in = Folder("in");
    MakeMediaFile(in + "/clip.mp4", Clip(1.0));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string out = Folder("out" + std::to_string(round));
        std::vector<pid_t> runs;
        for (int i = 0; i < 3; ++i)
            runs.push_back(
                Start({"convert", "--profile", kIpodProfile, "--output", out, in + "/clip.mp4"},
                      "run" + std::to_string(i)));
        for (const pid_t pid : runs) {
            const TCliResult r = Wait(pid);
            EXPECT_EQ(r.Status, 0) << r.Err;
        }
        EXPECT_THAT(Names(out), ElementsAre("clip_1_ipod.mp4", "clip_2_ipod.mp4", "clip_ipod.mp4"));
    }
}

// SIGTERM at several moments of the set-up and the first moments of the run: the run is told
// stopped, exits 1 and leaves no working file.
TEST_F(CliTest, AnEarlyStopExitsOneAndSaysStopped) {
    const std::string in = Folder("in");
    MakeMediaFile(in + "/clip.mp4", Clip(6.0, 640, 480));
    for (const int delayMs : {0, 20, 50, 100, 150, 250}) {
        SCOPED_TRACE(delayMs);
        const std::string out = Folder("out" + std::to_string(delayMs));
        const pid_t pid = Start({"convert", "--profile", "MP4/MP4 H.264 Original Size", "--no-copy",
                                 "--output", out, in + "/clip.mp4", in + "/clip.mp4"});
        ASSERT_TRUE(WaitUntilSignalsAreCaught(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        const TCliResult r = Wait(pid);
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_THAT(r.Err, HasSubstr(": stopped\n"));
        for (const std::string& name : Names(out))
            EXPECT_FALSE(name.starts_with("~temp")) << name;
    }
}

// A name that is not UTF-8 (bytes ff fe) converts as the window converts it.
TEST_F(CliTest, AFileNameThatIsNotUtf8Converts) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/clip.mp4", Clip(1.0));
    const std::string odd = in + "/clip\xFF\xFE.mp4";
    std::filesystem::rename(in + "/clip.mp4", odd);
    const TCliResult r = Run({"convert", "--profile", kH264Profile, "--output", out, odd});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, out + "/clip\xFF\xFE.mp4\n");
    EXPECT_NEAR(Seconds(out + "/clip\xFF\xFE.mp4"), 1.0, 0.2);
}

// An input of 248 bytes before its extension: the final name would be 257 bytes. It is shortened
// to the folder's limit at a character boundary and keeps "_ipod.mp4".
TEST_F(CliTest, AnInputNameTooLongForItsOutputConvertsIntoAShortenedName) {
    const std::string in = Folder("in"), out = Folder("out");
    std::string e = "\xC3\xA9", stem = "x";
    for (int i = 0; i < 123; ++i)
        stem += e;
    ASSERT_EQ(stem.size(), 247u);
    stem += "y";
    MakeMediaFile(in + "/clip.mp4", Clip(1.0));
    std::filesystem::rename(in + "/clip.mp4", in + "/" + stem + ".mp4");
    const TCliResult r =
        Run({"convert", "--profile", kIpodProfile, "--output", out, in + "/" + stem + ".mp4"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string expected = "x";
    for (int i = 0; i < 122; ++i)
        expected += e;
    expected += "_ipod.mp4";
    EXPECT_EQ(r.Out, out + "/" + expected + "\n");
    EXPECT_THAT(Names(out), ElementsAre(expected));
    EXPECT_NEAR(Seconds(out + "/" + expected), 1.0, 0.2);
}

// A run killed outright after its first job said "finished": that job's output has its name.
TEST_F(CliTest, AKilledRunKeepsTheNamedOutputOfAFinishedJob) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/short.mp4", Clip(1.0));
    MakeMediaFile(in + "/long.mp4", Clip(20.0, 640, 480));
    // Encoded (not copied), so that the long job is still converting when the kill comes.
    const pid_t pid = Start({"convert", "--profile", "MP4/MP4 H.264 Original Size", "--no-copy",
                             "--output", out, in + "/short.mp4", in + "/long.mp4"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ErrSoFar().find("short.mp4: finished") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    const TCliResult r = Wait(pid);
    ASSERT_THAT(r.Err, HasSubstr("short.mp4: finished"));
    EXPECT_EQ(r.Out, out + "/short.mp4\n");
    EXPECT_NEAR(Seconds(out + "/short.mp4"), 1.0, 0.2);
}

} // namespace
} // namespace lumavid::test

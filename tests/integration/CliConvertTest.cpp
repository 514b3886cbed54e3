// lumavid-cli converting and merging generated fixtures end to end: final names, the outputs read
// back with the fixture reader, failures, and Ctrl-C.

#include "support/CliTestSupport.h"
#include "support/FileBytes.h"

#include <chrono>
#include <csignal>
#include <gmock/gmock.h>
#include <sstream>
#include <thread>

extern "C" {
#include <libavutil/avutil.h>
}

namespace lumavid::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

constexpr const char* kH264Profile = "MP4/MP4 H.264 640x480";

// A fixture of the given container (empty: by the extension), length and picture size.
TMediaSpec Spec(const std::string& container, double seconds, int width = 160, int height = 120) {
    TMediaSpec spec;
    spec.Container = container;
    spec.Duration = seconds;
    spec.Width = width;
    spec.Height = height;
    return spec;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void ExpectH264Output(const std::string& path, double seconds) {
    SCOPED_TRACE(path);
    const TMediaFacts facts = ReadMediaFacts(path);
    const TStreamFacts* video = facts.Find(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Codec, "h264");
    EXPECT_EQ(video->Width, 640);
    EXPECT_EQ(video->Height, 480);
    EXPECT_NE(facts.Find(AVMEDIA_TYPE_AUDIO), nullptr);
    EXPECT_NEAR(facts.Duration / 1e6, seconds, 0.15);
}

// Two inputs of the same name meet a file of the final name already in the output folder: each
// job gets the next free name, the existing file stays as it was, no working file is left.
TEST_F(CliTest, ConvertGivesCollidingJobsTheNextFreeNames) {
    const std::string a = Folder("a"), b = Folder("b"), out = Folder("out");
    MakeMediaFile(a + "/clip.avi", Spec("avi", 1.0));
    MakeMediaFile(b + "/clip.avi", Spec("avi", 0.5));
    Touch(out + "/clip.mp4");
    const TCliResult r = Run({"convert", "--profile", kH264Profile, "--output", out, "--jobs", "2",
                              a + "/clip.avi", b + "/clip.avi"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Each name is printed as its job ends.
    EXPECT_THAT(Lines(r.Out), UnorderedElementsAre(out + "/clip_1.mp4", out + "/clip_2.mp4"));
    EXPECT_THAT(Names(out), ElementsAre("clip.mp4", "clip_1.mp4", "clip_2.mp4"));
    EXPECT_EQ(std::filesystem::file_size(out + "/clip.mp4"), 9u); // "not media"
    ExpectH264Output(out + "/clip_1.mp4", 1.0);
    ExpectH264Output(out + "/clip_2.mp4", 0.5);
}

TEST_F(CliTest, ConvertCutsTheClipRange) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/clip.mp4", Spec("", 2.0));
    const TCliResult r = Run({"convert", "--profile", kH264Profile, "--output", out, "--start",
                              "0.5", "--end", "1.5", in + "/clip.mp4"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    ExpectH264Output(out + "/clip.mp4", 1.0);
}

TEST_F(CliTest, MergeJoinsTheInputsIntoTheNextFreeAllFile) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/one.mp4");
    MakeMediaFile(in + "/two.avi", Spec("avi", 0.5));
    Touch(out + "/All.mp4");
    const TCliResult r = Run(
        {"merge", "--profile", kH264Profile, "--output", out, in + "/one.mp4", in + "/two.avi"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, out + "/All1.mp4\n");
    EXPECT_THAT(Names(out), ElementsAre("All.mp4", "All1.mp4"));
    ExpectH264Output(out + "/All1.mp4", 1.5);
}

TEST_F(CliTest, AFailingInputIsReportedAndTheOthersAreConverted) {
    const std::string in = Folder("in"), out = Folder("out");
    Touch(in + "/broken.mp4");
    MakeMediaFile(in + "/good.mp4");
    const TCliResult r = Run({"convert", "--profile", kH264Profile, "--output", out,
                              in + "/broken.mp4", in + "/good.mp4"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("lumavid-cli: " + in + "/broken.mp4: "));
    // The path once, and no carriage return on the terminal.
    const std::string named = in + "/broken.mp4";
    EXPECT_EQ(r.Err.find(named, r.Err.find(named) + 1), std::string::npos) << r.Err;
    EXPECT_THAT(r.Err, Not(HasSubstr("\r")));
    EXPECT_EQ(r.Out, out + "/good.mp4\n");
    EXPECT_THAT(Names(out), ElementsAre("good.mp4"));
    ExpectH264Output(out + "/good.mp4", 1.0);
}

// A WAV file cut three bytes into its samples opens but gives no packet: the engine's message
// names the input, and the failure line names it once.
TEST_F(CliTest, AnInputWithoutPacketsIsNamedOnceInItsFailure) {
    const std::string in = Folder("in"), out = Folder("out");
    TMediaSpec audio;
    audio.Video = false;
    MakeMediaFile(in + "/whole.wav", audio);
    const std::string bytes = ReadBytes(in + "/whole.wav");
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    WriteBytes(in + "/cut.wav", bytes.substr(0, data + 8 + 3));
    const TCliResult r =
        Run({"convert", "--profile", "MP3/MP3 128 kbps", "--output", out, in + "/cut.wav"});
    EXPECT_EQ(r.Status, 1);
    const std::string line = "lumavid-cli: no stream could be decoded from " + in + "/cut.wav\n";
    EXPECT_THAT(r.Err, HasSubstr(line));
    EXPECT_THAT(r.Err, Not(HasSubstr(in + "/cut.wav: "))) << r.Err;
    EXPECT_THAT(Names(out), ElementsAre());
}

// A clip without sound into an audio-only profile: the line names the file once and says what
// it lacks, not the muxer's words.
TEST_F(CliTest, ASilentClipIntoAnAudioProfileSaysItHasNoAudio) {
    const std::string in = Folder("in"), out = Folder("out");
    TMediaSpec silent = Spec("", 1.0);
    silent.Audio = false;
    MakeMediaFile(in + "/silent.mp4", silent);
    const TCliResult r =
        Run({"convert", "--profile", "MP3/MP3 128 kbps", "--output", out, in + "/silent.mp4"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("lumavid-cli: " + in +
                                 "/silent.mp4: has no audio stream for an audio-only profile\n"));
    EXPECT_THAT(r.Err, Not(HasSubstr("does not contain any stream")));
    EXPECT_THAT(Names(out), ElementsAre());
}

// Ctrl-C during a run is Stop All: the running job ends with a valid, shorter file that still
// takes its final name; the job still waiting never starts and leaves nothing behind.
TEST_F(CliTest, InterruptStopsAllAndKeepsTheRunningOutput) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/long.mp4", Spec("", 30, 640, 480));
    // Encoded (not copied), so that the job is still converting when the interrupt comes.
    const pid_t pid = Start({"convert", "--profile", "MP4/MP4 H.264 Original Size", "--no-copy",
                             "--output", out, in + "/long.mp4", in + "/long.mp4"});
    // The first progress line shows the job converting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ErrSoFar().find('%') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    const TCliResult r = Wait(pid);
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("long.mp4: stopped"));
    EXPECT_THAT(r.Err, HasSubstr("long_1.mp4: not started"));
    EXPECT_EQ(r.Out, out + "/long.mp4\n");
    ASSERT_THAT(Names(out), ElementsAre("long.mp4"));
    const TMediaFacts facts = ReadMediaFacts(out + "/long.mp4");
    ASSERT_NE(facts.Find(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_GT(facts.Duration, 0);
    EXPECT_LT(facts.Duration, 29'000'000);
}

// SIGTERM while the jobs are being set up (their working files appear one by one): nothing
// starts, and no working file stays behind.
TEST_F(CliTest, TerminateDuringSetUpLeavesNoWorkingFile) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/clip.mp4");
    const std::vector<std::string> args{"convert", "--profile", kH264Profile, "--output", out};
    std::vector<std::string> all = args;
    all.insert(all.end(), 40, in + "/clip.mp4");
    const pid_t pid = Start(all);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Names(out).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const TCliResult r = Wait(pid);
    EXPECT_EQ(r.Status, 1);
    for (const std::string& name : Names(out))
        EXPECT_NE(name.rfind("~temp", 0), 0u) << name;
}

} // namespace
} // namespace lumavid::test

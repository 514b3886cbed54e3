// Converting a damaged file from the command line: the run ends and the output is about as long
// as the input; a SIGTERM during the run ends it and leaves no working file without content.

#include "support/CliTestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace lumavid::e2e {
namespace {

using DamagedInputCliTest = test::CliTest;

// An MPEG program stream whose sequence header in the middle is zeroed from its frame rate on,
// with the pictures after it.
test::TMediaSpec DamagedMpeg(double seconds) {
    test::TMediaSpec spec;
    spec.Container = "mpeg";
    spec.VideoCodec = "mpeg1video";
    spec.AudioCodec = "mp2";
    spec.Width = 176;
    spec.Height = 144;
    spec.Duration = seconds;
    spec.Damage.Count = 300;
    spec.Damage.At = 0.25;
    spec.Damage.Marker = std::string("\0\0\1\xb3", 4); // a sequence header
    spec.Damage.Offset = 7;                            // its frame rate code on
    return spec;
}

TEST_F(DamagedInputCliTest, ConvertingADamagedMpegFileEndsWithAnOutputOfTheInputsLength) {
    const std::string in = Temp.File("damaged.mpg");
    test::MakeMediaFile(in, DamagedMpeg(1.8));
    const std::string out = Folder("out");

    const test::TCliResult result =
        Run({"convert", "--profile", "iPod/iPod Video 320x240", "--output", out, in});
    EXPECT_EQ(result.Status, 0) << result.Err;
    const std::vector<std::string> names = Names(out);
    ASSERT_EQ(names.size(), 1u) << result.Err;
    EXPECT_EQ(std::filesystem::path(names[0]).extension(), ".mp4");
    const test::TMediaFacts facts = test::ReadMediaFacts(out + "/" + names[0]);
    EXPECT_NEAR(double(facts.Duration) / 1e6, 1.8, 0.3);
}

// SIGTERM at moments of the run from the working file's creation on, into an encoder that holds
// its first second of pictures: the program ends, and what stays in the output folder is a final
// name with content, or nothing.
TEST_F(DamagedInputCliTest, TerminatingTheRunLeavesNoWorkingFileWithoutContent) {
    const std::string in = Temp.File("damaged.mpg");
    test::MakeMediaFile(in, DamagedMpeg(4));
    for (const int delayMs : {0, 300, 1000}) {
        SCOPED_TRACE("SIGTERM " + std::to_string(delayMs) + " ms after the working file appeared");
        const std::string out = Folder("out" + std::to_string(delayMs));
        const pid_t pid =
            Start({"convert", "--profile", "MP4/MP4 H.264 640x480", "--output", out, in});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Names(out).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        const test::TCliResult result = Wait(pid);
        if (result.Status == 0) continue; // the run was over before the signal came
        EXPECT_EQ(result.Status, 1) << result.Err;
        EXPECT_NE(result.Err.find(": stopped"), std::string::npos) << result.Err;
        for (const std::string& name : Names(out)) {
            EXPECT_NE(name.rfind("~temp", 0), 0u) << name;
            const test::TMediaFacts facts = test::ReadMediaFacts(out + "/" + name);
            EXPECT_FALSE(facts.Streams.empty()) << name;
            EXPECT_GT(facts.Duration, 0) << name;
        }
    }
}

} // namespace
} // namespace lumavid::e2e

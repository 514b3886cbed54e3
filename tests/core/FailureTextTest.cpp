#include "core/jobs/FailureText.h"

#include "core/list/OutputFolder.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

struct TReasonCase {
    const char* Message; // as the engine words it
    bool AudioOnly;
    const char* Plain;
};

// The library texts users met most, each with the plain cause the user reads instead.
const TReasonCase kReasons[] = {
    {"av_interleaved_write_frame(): No space left on device", false, "No space left on device"},
    {"Could not write header for output file #0 (incorrect codec parameters ?): No space left on "
     "device",
     false, "No space left on device"},
    {"/out/~temp.mp4: Permission denied", false, "Permission denied"},
    {"av_interleaved_write_frame(): File too large", false, "File too large"},
    {"/out/a.mp4: File name too long", false, "File name too long"},
    {"Output file #0 does not contain any stream", true,
     "has no audio stream for an audio-only profile"},
    {"Output file #0 does not contain any stream", false,
     "has no stream that the profile can convert"},
    {"Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters "
     "such as bit_rate, rate, width or height: width not divisible by 2 (321x240)",
     false, "invalid picture size 321x240 for the encoder"},
    {"Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters "
     "such as bit_rate, rate, width or height: dimensions not set",
     false, "invalid picture size for the encoder"},
    {"Error while opening encoder for output stream #0.1 (Audio) - maybe incorrect parameters "
     "such as bit_rate, rate, width or height: Specified sample rate 22050 is not supported",
     false, "the encoder does not support the sample rate of 22050 Hz"},
    {"Error while opening encoder for output stream #0.0 (Video) - maybe incorrect parameters "
     "such as bit_rate, rate, width or height",
     false, "the encoder does not accept the profile's settings"},
    {"Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument "
     "(codec not currently supported in container)",
     false,
     "the output format does not accept the profile's codec settings: codec not currently "
     "supported in container"},
    {"Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument",
     false, "the output format does not accept the profile's codec settings"},
    // Anything else stays as the engine said it, without carriage returns.
    {"no stream could be decoded from /in/cut.wav\r\n", false,
     "no stream could be decoded from /in/cut.wav\n"},
};

TEST(FailureTextTest, EngineMessagesBecomeTheirPlainCause) {
    for (const TReasonCase& c : kReasons)
        EXPECT_EQ(PlainReason(c.Message, c.AudioOnly), c.Plain) << c.Message;
}

// The line of a failure names its file once, whether or not the message named it already.
TEST(FailureTextTest, TheLineNamesTheFileOnce) {
    EXPECT_EQ(FailureLine("/in/a.avi", "No space left on device"),
              "/in/a.avi: No space left on device");
    EXPECT_EQ(FailureLine("a.avi", "/in/a.avi: Invalid data found when processing input"),
              "a.avi: Invalid data found when processing input");
    EXPECT_EQ(FailureLine("/in/cut.wav", "no stream could be decoded from /in/cut.wav"),
              "no stream could be decoded from /in/cut.wav");
    // A longer name that begins with the file's is another file.
    EXPECT_EQ(FailureLine("/in/a", "cannot open /in/a.avi"), "/in/a: cannot open /in/a.avi");
    EXPECT_EQ(WithoutSubject("/in/a.avi", "/in/a.avi: gone\r"), "gone");
}

TEST(FailureTextTest, ASpaceShortageIsFoundPerFolder) {
    const test::TTempFolder a, b;
    const std::string first = a.Path().string(), second = b.Path().string();
    ASSERT_TRUE(FreeBytes(first).has_value());
    EXPECT_FALSE(FreeBytes(first + "/missing").has_value());

    // Outputs of no size (or of a profile without rates) never ask for space.
    EXPECT_FALSE(FindSpaceShortage({{first, 0}, {first, -5}, {second, 1024}}).has_value());
    // Two outputs that fit one by one but not together; a folder that cannot be told is skipped.
    const double half = double(*FreeBytes(second)) * 0.6;
    const auto shortage =
        FindSpaceShortage({{first + "/missing", 1e18}, {second, half}, {first, 1}, {second, half}});
    ASSERT_TRUE(shortage.has_value());
    EXPECT_EQ(shortage->Folder, second);
    EXPECT_GE(shortage->Needed, std::int64_t(2 * half));
    EXPECT_LT(shortage->Free, shortage->Needed);
}

} // namespace
} // namespace lumavid

// Converting a damaged file from the command line: the run ends and the output is about as long
// as the input.

#include "support/CliTestSupport.h"

#include <filesystem>

namespace lumavid::e2e {
namespace {

using DamagedInputCliTest = test::CliTest;

TEST_F(DamagedInputCliTest, ConvertingADamagedMpegFileEndsWithAnOutputOfTheInputsLength) {
    test::TMediaSpec spec;
    spec.Container = "mpeg";
    spec.VideoCodec = "mpeg1video";
    spec.AudioCodec = "mp2";
    spec.Width = 176;
    spec.Height = 144;
    spec.Duration = 1.8;
    spec.Damage.Count = 300;
    spec.Damage.At = 0.25;
    spec.Damage.Marker = std::string("\0\0\1\xb3", 4); // a sequence header
    spec.Damage.Offset = 7;                            // its frame rate code on
    const std::string in = Temp.File("damaged.mpg");
    test::MakeMediaFile(in, spec);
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

} // namespace
} // namespace lumavid::e2e

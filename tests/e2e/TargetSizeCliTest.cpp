// lumavid-cli convert --target-size: outputs whose pictures cost an encoder much or little, at a
// phone's rate and an odd size, or trimmed, land between 92 % and 100 % of their target; a still
// scene that no rate fills stays under its target; a target that the audio alone fills is refused
// before anything is encoded.

#include "support/CliTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace lumavid::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kProfile = "MP4/MP4 H.264 640x480";

TMediaSpec Clip(TPictureKind picture, double seconds) {
    TMediaSpec spec;
    spec.Picture = picture;
    spec.Width = 320;
    spec.Height = 240;
    spec.Duration = seconds;
    return spec;
}

std::int64_t FileBytes(const std::string& path) {
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

using TargetSizeCliTest = CliTest;

TEST_F(TargetSizeCliTest, VariedClipsLandBetween92And100PercentOfTheirTarget) {
    TMediaSpec phone = Clip(TPictureKind::Moving, 3);
    phone.Width = 202;
    phone.Height = 114;
    phone.FrameRate = {90000, 2999};
    TMediaSpec still = Clip(TPictureKind::Still, 3);
    still.Container = "matroska";
    struct TCase {
        const char* Input;
        TMediaSpec Spec;
        const char* Target;
        std::int64_t TargetBytes;
        std::vector<std::string> Trim; // --start and --end, or nothing
    };
    const std::vector<std::string> cut = {"--start", "2", "--end", "5"}; // three seconds of seven
    const std::vector<TCase> cases = {
        {"noise.mp4", Clip(TPictureKind::Noise, 3), "400K", 400000, {}},
        {"still.mkv", still, "150K", 150000, {}},
        {"phone.mp4", phone, "0.25M", 250000, {}},
        {"cut.mp4", Clip(TPictureKind::Moving, 7), "180000", 180000, cut},
    };
    const std::string in = Folder("in");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Input);
        const std::string input = in + "/" + c.Input;
        MakeMediaFile(input, c.Spec);
        const std::string out = Folder(std::string("out-") + c.Input);
        std::vector<std::string> args = {"convert", "--profile",     kProfile, "--output",
                                         out,       "--target-size", c.Target};
        args.insert(args.end(), c.Trim.begin(), c.Trim.end());
        args.push_back(input);
        const TCliResult r = Run(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string output =
            out + "/" + std::filesystem::path(c.Input).stem().string() + ".mp4";
        const double share = double(FileBytes(output)) / double(c.TargetBytes);
        std::printf("%-12s target %7lld bytes: %5.1f %%\n", c.Input,
                    static_cast<long long>(c.TargetBytes), 100 * share);
        EXPECT_LE(share, 1.0);
        EXPECT_GE(share, 0.92);
        EXPECT_THAT(r.Err, HasSubstr("% of the target size of"));
        // Only the output is left: no working file, no statistics of a first pass.
        EXPECT_EQ(Names(out).size(), 1u);
        if (!c.Trim.empty()) EXPECT_NEAR(double(ReadMediaFacts(output).Duration) / 1e6, 3.0, 0.2);
    }
}

// A still scene that the encoder codes whole in far less than its target: no rate fills it, so
// the output finishes under the target with what the picture takes, padded with nothing.
TEST_F(TargetSizeCliTest, AStillSceneThatNoRateFillsFinishesWellUnderItsTarget) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/still.mov", Clip(TPictureKind::Still, 3));
    const TCliResult r = Run({"convert", "--profile", kProfile, "--output", out, "--target-size",
                              "1M", in + "/still.mov"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::int64_t bytes = FileBytes(out + "/still.mp4");
    EXPECT_LT(bytes, 1000000 * 0.92);
    EXPECT_GT(bytes, 0);
    EXPECT_THAT(r.Err, HasSubstr("% of the target size of 1.00 MB"));
    EXPECT_EQ(Names(out).size(), 1u); // no working file left beside it
}

TEST_F(TargetSizeCliTest, ATargetTheAudioAloneFillsIsRefusedBeforeAnythingIsEncoded) {
    const std::string in = Folder("in"), out = Folder("out");
    // Ten seconds of 128 kbit/s audio take 160 kB.
    MakeMediaFile(in + "/talk.mp4", Clip(TPictureKind::Moving, 10));
    const TCliResult r = Run({"convert", "--profile", kProfile, "--output", out, "--target-size",
                              "150K", in + "/talk.mp4"});
    EXPECT_NE(r.Status, 0);
    EXPECT_THAT(r.Err, HasSubstr("cannot meet the target size: the audio alone (128 kbit/s"));
    EXPECT_THAT(r.Err, Not(HasSubstr("finished")));
    EXPECT_TRUE(Names(out).empty());
}

TEST_F(TargetSizeCliTest, ASizeThatDoesNotReadIsAUsageError) {
    for (const char* size : {"0", "25X", "-5M", "M", "25MB"}) {
        SCOPED_TRACE(size);
        const TCliResult r = Run({"convert", "--profile", kProfile, "--output", Folder("out"),
                                  "--target-size", size, "x.mp4"});
        EXPECT_EQ(r.Status, 2);
        EXPECT_THAT(r.Err, HasSubstr("--target-size needs a size such as 25M"));
    }
    // A size and a quality would both choose the video's bit rate.
    const TCliResult both = Run({"convert", "--profile", kProfile, "--output", Folder("out"),
                                 "--target-size", "2M", "--quality", "ssim:0.98", "x.mp4"});
    EXPECT_EQ(both.Status, 2);
    EXPECT_THAT(both.Err, HasSubstr("--target-size and --quality both choose"));
}

} // namespace
} // namespace lumavid::test

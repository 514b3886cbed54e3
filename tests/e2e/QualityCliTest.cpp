// lumavid-cli convert --quality: grainy, still and phone-like clips come out at the SSIM asked
// for, measured against their input; an encoder without a constant-quality mode is refused.

#include "support/CliTestSupport.h"

#include <gmock/gmock.h>

namespace lumavid::test {
namespace {

using ::testing::HasSubstr;

constexpr const char* kProfile = "MP4/MP4 H.264 Original Size";
constexpr double kTarget = 0.985;
constexpr double kTolerance = 0.005;

TMediaSpec Clip(TPictureKind picture, int width, int height, AVRational rate) {
    TMediaSpec spec;
    spec.Picture = picture;
    spec.Width = width;
    spec.Height = height;
    spec.FrameRate = rate;
    spec.Duration = 3.0;
    // The H.264 encoder takes no odd size: Motion JPEG stands in, as older cameras wrote.
    if (width % 2 != 0) spec.VideoCodec = "mjpeg";
    return spec;
}

using QualityCliTest = CliTest;

TEST_F(QualityCliTest, EveryClipComesOutAtTheTargetScore) {
    using P = TPictureKind;
    const std::string in = Folder("in"), out = Folder("out");
    const std::vector<std::pair<std::string, TMediaSpec>> clips = {
        {"grain.mp4", Clip(P::Noise, 320, 240, {25, 1})},
        {"still.mkv", Clip(P::Still, 320, 240, {25, 1})},
        // A phone's odd rate and an odd size, which the encoder rounds down to even.
        {"phone.mp4", Clip(P::Moving, 321, 241, {90000, 2999})},
    };
    std::vector<std::string> args = {"convert", "--profile", kProfile,    "--output",
                                     out,       "--quality", "ssim:0.985"};
    for (const auto& [name, spec] : clips) {
        MakeMediaFile(in + "/" + name, spec);
        args.push_back(in + "/" + name);
    }
    const TCliResult r = Run(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const auto& [name, spec] : clips) {
        SCOPED_TRACE(name);
        const std::string stem = name.substr(0, name.find('.'));
        const double score = MeasureFileSsim(out + "/" + stem + ".mp4", in + "/" + name);
        std::printf("%-10s ssim %.4f\n", name.c_str(), score);
        EXPECT_NEAR(score, kTarget, kTolerance);
        // The command line tells the setting it chose and the score it measured.
        EXPECT_THAT(r.Err, HasSubstr(name + ": quality crf "));
    }
    EXPECT_THAT(r.Err, ::testing::Not(HasSubstr("(under")));
}

TEST_F(QualityCliTest, AnEncoderWithoutAConstantQualityModeIsRefused) {
    const std::string in = Folder("in");
    MakeMediaFile(in + "/clip.avi");
    const TCliResult r = Run({"convert", "--profile", "AVI/XviD Original Size", "--output",
                              Folder("out"), "--quality", "ssim:0.985", in + "/clip.avi"});
    EXPECT_NE(r.Status, 0);
    EXPECT_THAT(r.Err, HasSubstr("has no constant-quality mode"));
    EXPECT_THAT(r.Err, HasSubstr("libx264"));
}

TEST_F(QualityCliTest, ATargetThatIsNoScoreIsAUsageError) {
    for (const char* value : {"0.985", "ssim:1.2", "psnr:40", "ssim:"}) {
        SCOPED_TRACE(value);
        const TCliResult r = Run({"convert", "--profile", kProfile, "--quality", value, "x.mp4"});
        EXPECT_EQ(r.Status, 2);
        EXPECT_THAT(r.Err, HasSubstr("--quality needs ssim:SCORE"));
    }
}

} // namespace
} // namespace lumavid::test

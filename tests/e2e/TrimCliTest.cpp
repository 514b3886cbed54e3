// lumavid-cli convert --start/--end on clips whose only key picture lies well before the start:
// the output begins with the picture at the start (not the key picture's, nor the one before),
// and a quality target is searched and scored on the trimmed stretch.

#include "support/CliTestSupport.h"

#include <gmock/gmock.h>

namespace lumavid::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kProfile = "MP4/MP4 H.264 Original Size";
constexpr double kPicture = 2999.0 / 90000; // seconds a picture lasts at a phone's rate

using TrimCliTest = CliTest;

TEST_F(TrimCliTest, TheOutputStartsWithThePictureAtTheStart) {
    const std::string in = Folder("in");
    TMediaSpec spec;
    spec.VideoCodec = "libx264";
    spec.FrameRate = {90000, 2999};
    spec.Duration = 9;
    spec.KeyFrameInterval = 1000; // the first picture is the only key picture
    MakeMediaFile(in + "/phone.mp4", spec);
    struct TCase {
        const char *start, *end;
        double from;
    };
    // Near the key picture, and so far from it that the skipped pictures would look like a jump
    // of the timestamps.
    for (const TCase& c : {TCase{"1.5", "2.5", 1.5}, TCase{"6.5", "7.5", 6.5}}) {
        SCOPED_TRACE(c.start);
        const std::string out = Folder(std::string("out") + c.start);
        const TCliResult r = Run({"convert", "--profile", kProfile, "--no-copy", "--output", out,
                                  "--start", c.start, "--end", c.end, in + "/phone.mp4"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string output = out + "/phone.mp4";
        EXPECT_NEAR(double(ReadMediaFacts(output).Duration) / 1e6, 1.0, 0.1);
        // The source from the picture nearest the start, and from the one before and after it.
        const auto scoreFrom = [&](double seconds) {
            return MeasureFileSsim(output, in + "/phone.mp4", seconds - kPicture / 2);
        };
        const double atStart = scoreFrom(c.from);
        const double pictureEarly = scoreFrom(c.from - kPicture);
        const double pictureLate = scoreFrom(c.from + kPicture);
        std::printf("start %s: ssim %.4f (a picture early %.4f, late %.4f)\n", c.start, atStart,
                    pictureEarly, pictureLate);
        EXPECT_GT(atStart, 0.95);
        EXPECT_GT(atStart, pictureEarly + 0.005);
        EXPECT_GT(atStart, pictureLate + 0.005);
    }
}

TEST_F(TrimCliTest, AQualityTargetIsMetOnTheTrimmedStretch) {
    const std::string in = Folder("in"), out = Folder("out");
    TMediaSpec spec;
    spec.VideoCodec = "libx264";
    spec.FrameRate = {30, 1};
    spec.Duration = 9;
    spec.KeyFrameInterval = 300;
    MakeMediaFile(in + "/clip.mp4", spec);
    const TCliResult r = Run({"convert", "--profile", kProfile, "--output", out, "--quality",
                              "ssim:0.985", "--start", "6", "--end", "8", in + "/clip.mp4"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const double score = MeasureFileSsim(out + "/clip.mp4", in + "/clip.mp4", 6.0 - 1.0 / 60);
    std::printf("trimmed quality target: ssim %.4f\n", score);
    EXPECT_NEAR(score, 0.985, 0.005);
    EXPECT_THAT(r.Err, Not(HasSubstr("(under")));
}

} // namespace
} // namespace lumavid::test

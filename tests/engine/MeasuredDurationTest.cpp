// Inputs whose container only guesses a duration from a bit rate: the probe and the converter
// measure it instead.

#include "ConverterTestFixture.h"
#include "engine/io/MeasuredDuration.h"
#include "engine/probe/AVProbe.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

namespace lumavid::test {
namespace {

// The length of the elementary stream (ElementaryMpeg1Stream) the tests read.
constexpr double kSeconds = 5.4;

class MeasuredDuration : public ConverterTest {
protected:
    static void SetUpTestSuite() {
        ConverterTest::SetUpTestSuite();
        Folder = new TTempFolder;
        MakeMediaFile(Stream(), ElementaryMpeg1Stream(kSeconds));
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }
    static std::string Stream() { return Folder->File("camera.m1v"); }
    static inline TTempFolder* Folder = nullptr;
};

TEST_F(MeasuredDuration, TheFixtureHasAHeaderThatMisleadsTheLibraries) {
    const TMediaFacts facts = ReadMediaFacts(Stream());
    EXPECT_EQ(facts.Format, "mpegvideo");
    EXPECT_LT(double(facts.Duration) / 1e6, kSeconds / 10);
}

TEST_F(MeasuredDuration, TheProbeMeasuresItAndStillDecodesFromTheStart) {
    TAVProbe probe;
    ASSERT_TRUE(probe.LoadAVLib("")) << probe.LastErrMsg();
    ASSERT_TRUE(probe.LoadFile(Stream())) << probe.LastErrMsg();
    EXPECT_NEAR(double(probe.FileStreamInfo().Duration) / 1e6, kSeconds, kSeconds / 10);
    EXPECT_NEAR(double(probe.FirstVideoStreamInfo().DurationScaled) / 1e6, kSeconds, kSeconds / 10);
    // The bit rate follows: the file's bytes over its time.
    const double bitRate = double(probe.FileSize()) * 8 / kSeconds;
    EXPECT_NEAR(probe.FileStreamInfo().BitRate, bitRate, bitRate / 10);
    EXPECT_NE(probe.FileInfoText().find("Duration: 00:00:05."), std::string::npos);

    // The input the probe reads is left as it was: decoding starts at its first picture.
    int pictures = 0;
    while (probe.Decode()) {
        if (pictures == 0) EXPECT_EQ(probe.FrameInfo().PTS, 0);
        ++pictures;
    }
    EXPECT_EQ(pictures, 129); // 5.4 s x 24000/1001
}

// A stream longer than what is read to measure it: its size at the rate of its first part.
TEST_F(MeasuredDuration, ALongStreamIsMeasuredOnItsFirstPart) {
    const std::string path = Folder->File("long.m1v");
    MakeMediaFile(path, ElementaryMpeg1Stream(120));
    TAVProbe probe;
    ASSERT_TRUE(probe.LoadAVLib("")) << probe.LastErrMsg();
    ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
    ASSERT_GT(probe.FileSize(), kDurationSampleBytes);
    EXPECT_NEAR(double(probe.FileStreamInfo().Duration) / 1e6, 120, 12);
}

TEST_F(MeasuredDuration, TheConverterMeasuresItForItsProgress) {
    ASSERT_TRUE(C.OpenInputFile(Stream())) << C.LastErrMsg();
    EXPECT_NEAR(double(C.TotalOutputDuration()) / 1e6, kSeconds, kSeconds / 10);
}

} // namespace
} // namespace lumavid::test

// Loudness normalisation's two halves: the meter read against sounds whose loudness is known from
// their level, and the gain planned from a measurement.

#include "engine/loudness/LoudnessGain.h"
#include "support/MediaFixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

struct TMeterCase {
    const char* Name;
    int Channels;
    double Amplitude;  // of a 1 kHz sine; 0: digital silence
    double Lufs, Dbtp; // expected; -inf for silence
};

// A 1 kHz sine at amplitude A in each of two channels measures 20*log10(A) LUFS (the weighting
// is flat there and the scale is set so); one channel weighs 3 dB less. Its true peak is A.
TEST(LoudnessMeter, MeasuresSinesAtTheLoudnessTheirLevelGives) {
    const double silence = -INFINITY;
    const TMeterCase cases[] = {
        {"stereo -20 dBFS", 2, 0.1, -20.0, -20.0},
        {"mono -20 dBFS", 1, 0.1, -23.0, -20.0},
        {"stereo -6 dBFS", 2, 0.5, -6.0, -6.0},
        {"silence", 2, 0.0, silence, silence},
    };
    test::TTempFolder folder;
    for (const TMeterCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TMediaSpec spec;
        spec.Video = false;
        spec.SampleRate = 48000;
        spec.Channels = c.Channels;
        spec.Duration = 3.0;
        spec.SamplePattern =
            test::SoundPattern({{1.0, {1000.0}, c.Amplitude}}, spec.SampleRate, c.Channels);
        const std::string path = folder.File("sine.wav");
        test::MakeMediaFile(path, spec);
        const TLoudnessMeasure measured = test::MeasureFileLoudness(path);
        if (std::isinf(c.Lufs)) {
            EXPECT_TRUE(std::isinf(measured.Integrated) && measured.Integrated < 0)
                << measured.Integrated;
            EXPECT_TRUE(std::isinf(measured.TruePeak) && measured.TruePeak < 0)
                << measured.TruePeak;
            continue;
        }
        EXPECT_NEAR(measured.Integrated, c.Lufs, 0.2);
        EXPECT_NEAR(measured.TruePeak, c.Dbtp, 0.2);
    }
}

struct TPlanCase {
    const char* Name;
    TLoudnessMeasure Measured;
    double Target;
    std::optional<TLoudnessGain> Expected;
};

TEST(LoudnessGain, OneGainToTheTargetLimitedOnlyWhenThePeakWouldPassTheCeiling) {
    const TPlanCase cases[] = {
        {"quiet film raised, peaks stay low", {-40, -30}, -16, TLoudnessGain{24, false}},
        {"loud music lowered", {-9, -1}, -23, TLoudnessGain{-14, false}},
        {"raised peak would pass the ceiling", {-20, -3}, -16, TLoudnessGain{4, true}},
        {"raised peak lands on the ceiling", {-20, -5.5}, -16, TLoudnessGain{4, false}},
        {"unreadable peak is limited", {-20, NAN}, -16, TLoudnessGain{4, true}},
        {"digital silence left as it is", {-INFINITY, -INFINITY}, -16, std::nullopt},
        {"under the silence gate left as it is", {-71, -50}, -16, std::nullopt},
    };
    for (const TPlanCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PlanLoudnessGain(c.Measured, c.Target), c.Expected);
    }
}

TEST(LoudnessGain, TheChainGainsAndLimitsUnderTheCeiling) {
    EXPECT_EQ(LoudnessFilterChain({-7.5, false}), "volume=volume=-7.500dB:precision=double");
    const std::string limited = LoudnessFilterChain({12.25, true});
    EXPECT_EQ(limited.rfind("volume=volume=12.250dB:precision=double,alimiter=limit=", 0), 0u)
        << limited;
    const double limit = std::stod(limited.substr(limited.find("limit=") + 6));
    EXPECT_LT(20 * std::log10(limit), kLoudnessTruePeakCeiling);
    EXPECT_NE(limited.find("level=0"), std::string::npos) << limited; // never made louder
}

} // namespace
} // namespace lumavid

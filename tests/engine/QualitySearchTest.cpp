// The quality search's arithmetic: where samples lie, which trial comes next and the setting
// chosen, against made-up encoders whose score falls smoothly with the setting.

#include "engine/quality/QualitySearch.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

constexpr std::int64_t kSecond = 1000000;

TEST(QualitySamples, ShortConversionsAreSampledWholeLongOnesInUpToFiveSpreadWindows) {
    EXPECT_EQ(PlanSampleWindows(6 * kSecond), (std::vector<TSampleWindow>{{0, 6 * kSecond}}));
    EXPECT_EQ(PlanSampleWindows(0), (std::vector<TSampleWindow>{{0, 10 * kSecond}}));
    struct TCase {
        std::int64_t Duration;
        std::size_t Count;
        std::int64_t Length;
    };
    // A tenth of the duration for three trials, two seconds a window, at most five of four.
    for (const TCase c :
         {TCase{60 * kSecond, 1, 2 * kSecond}, TCase{20 * kSecond, 1, kSecond},
          TCase{150 * kSecond, 2, 2500000}, TCase{600 * kSecond, 5, 4 * kSecond}}) {
        SCOPED_TRACE(c.Duration);
        const std::vector<TSampleWindow> windows = PlanSampleWindows(c.Duration);
        ASSERT_EQ(windows.size(), c.Count);
        std::int64_t end = 0;
        for (const TSampleWindow& w : windows) {
            EXPECT_EQ(w.Length, c.Length);
            EXPECT_GE(w.Start, end); // in order, apart
            end = w.Start + w.Length;
        }
        EXPECT_LE(end, c.Duration);
        // Spread evenly: the middle of the windows is the middle of the conversion.
        EXPECT_NEAR(double(windows.front().Start + end) / 2, double(c.Duration) / 2, kSecond);
    }
}

// An encoder whose score at a setting is 1 - a * e^(b * setting).
struct TModel {
    double A, B;
    double Score(double setting) const { return 1 - A * std::exp(B * setting); }
    double SettingOf(double score) const { return std::log((1 - score) / A) / B; }
};

// Runs the search on the model; returns the trials it encoded.
std::vector<TTrialPoint> Search(const TModel& model, double target, const TQualityScale& scale) {
    std::vector<TTrialPoint> trials;
    while (const std::optional<double> next = NextTrialSetting(trials, target, scale)) {
        EXPECT_GE(*next, scale.Lowest);
        EXPECT_LE(*next, scale.Highest);
        trials.push_back({*next, model.Score(*next), 1e6 * std::exp(-0.1 * *next), 0.5});
    }
    return trials;
}

TEST(QualitySearch, LandsOnTheTargetWithinFiveTrialsForEncodersNearAndFarFromTheStart) {
    const TQualityScale& x264 = *QualityScaleOf("libx264");
    const TQualityScale& vp9 = *QualityScaleOf("libvpx-vp9");
    const TModel easy{0.0005, 0.09}, hard{0.004, 0.08}, grainy{0.03, 0.05};
    for (const TQualityScale* scale : {&x264, &vp9}) {
        for (const TModel& model : {easy, hard, grainy}) {
            for (const double target : {0.95, 0.985, 0.995}) {
                const double exact = model.SettingOf(target);
                if (exact < scale->Lowest || exact > scale->Highest) continue;
                SCOPED_TRACE(testing::Message()
                             << scale->Encoder << " " << model.A << " " << target);
                const std::vector<TTrialPoint> trials = Search(model, target, *scale);
                EXPECT_LE(int(trials.size()), kMaxQualityTrials);
                const TTrialPoint chosen = ChooseQualitySetting(trials, target, *scale);
                if (scale->Whole) EXPECT_EQ(chosen.Setting, std::round(chosen.Setting));
                // Within a step of the exact setting, and the score within the settling tolerance
                // of the target (or what interpolation between close trials misses by).
                EXPECT_NEAR(chosen.Setting, exact, 1.0);
                EXPECT_NEAR(model.Score(chosen.Setting), target, 0.003);
                // The forecast follows the trials around it.
                EXPECT_NEAR(chosen.BytesPerSecond, 1e6 * std::exp(-0.1 * chosen.Setting),
                            0.05 * chosen.BytesPerSecond);
            }
        }
    }
}

TEST(QualitySearch, ChoosesTheInterpolatedSettingBetweenTheTrialsAroundTheTarget) {
    const TQualityScale& x264 = *QualityScaleOf("libx264");
    const std::vector<TTrialPoint> trials = {{23, 0.980, 2000, 0.2}, {17, 0.990, 8000, 0.4}};
    const TTrialPoint chosen = ChooseQualitySetting(trials, 0.985, x264);
    // -log(1 - score) is interpolated: 0.985 lies 0.585 of the way from 0.990 to 0.980.
    EXPECT_DOUBLE_EQ(chosen.Setting, 20.5);
    EXPECT_NEAR(chosen.Score, 0.985, 2e-4);
    EXPECT_NEAR(chosen.BytesPerSecond, 8000 * std::pow(0.25, 3.5 / 6), 1e-6); // by its logarithm
    EXPECT_NEAR(chosen.EncodeSecondsPerSecond, 0.4 - 0.2 * 3.5 / 6, 1e-9);
    // The next trial goes there too, and a trial on the target ends the search.
    EXPECT_EQ(NextTrialSetting(trials, 0.985, x264), 20.5);
    std::vector<TTrialPoint> settled = trials;
    settled.push_back({20, 0.9855, 4000, 0.3});
    EXPECT_EQ(NextTrialSetting(settled, 0.985, x264), std::nullopt);
    EXPECT_DOUBLE_EQ(ChooseQualitySetting(settled, 0.985, x264).Setting, 20);
}

TEST(QualitySearch, AfterThreeTrialsACloseEnoughBracketSettlesTheSearch) {
    const TQualityScale& x264 = *QualityScaleOf("libx264"); // 2.5 steps: 15
    const TTrialPoint start{23, 0.9944, 30000, 0.2}, meets{31.5, 0.9919, 20000, 0.2};
    const TTrialPoint near{45, 0.9740, 12000, 0.2}, far{47, 0.9702, 11000, 0.2};
    // Two trials around the target ask for a third between them, however close.
    EXPECT_NE(NextTrialSetting({meets, near}, 0.985, x264), std::nullopt);
    // From the third on, a bracket 13.5 apart settles it; one 15.5 apart does not.
    EXPECT_EQ(NextTrialSetting({start, meets, near}, 0.985, x264), std::nullopt);
    const std::optional<double> between = NextTrialSetting({start, meets, far}, 0.985, x264);
    ASSERT_NE(between, std::nullopt);
    EXPECT_GT(*between, meets.Setting);
    EXPECT_LT(*between, far.Setting);
    // The setting chosen is interpolated inside the bracket.
    const TTrialPoint chosen = ChooseQualitySetting({start, meets, near}, 0.985, x264);
    EXPECT_GT(chosen.Setting, meets.Setting);
    EXPECT_LT(chosen.Setting, near.Setting);
    EXPECT_NEAR(chosen.Score, 0.985, 2e-4);
}

TEST(QualitySearch, StopsAtTheScalesEndsAndAtNeighbouringWholeSettings) {
    const TQualityScale& vp9 = *QualityScaleOf("libvpx-vp9");
    // Out of reach above: the best setting tried is kept once the lowest is reached.
    const std::vector<TTrialPoint> atBest = {{vp9.Lowest, 0.90, 1, 1}, {8, 0.89, 1, 1}};
    EXPECT_EQ(NextTrialSetting(atBest, 0.99, vp9), std::nullopt);
    EXPECT_EQ(ChooseQualitySetting(atBest, 0.99, vp9).Setting, vp9.Lowest);
    // Met even at the worst setting: that one.
    const std::vector<TTrialPoint> atWorst = {{vp9.Highest, 0.999, 1, 1}};
    EXPECT_EQ(NextTrialSetting(atWorst, 0.99, vp9), std::nullopt);
    // Neighbours on either side of the target: nothing lies between them.
    const std::vector<TTrialPoint> neighbours = {{30, 0.9865, 1, 1}, {31, 0.9825, 1, 1}};
    EXPECT_EQ(NextTrialSetting(neighbours, 0.985, vp9), std::nullopt);
    EXPECT_EQ(ChooseQualitySetting(neighbours, 0.985, vp9).Setting, 30);
}

TEST(QualitySearch, KnowsTheEncodersThatHaveAConstantQualityMode) {
    for (const char* name : {"libx264", "libx265", "libvpx-vp9", "libsvtav1"})
        EXPECT_NE(QualityScaleOf(name), nullptr) << name;
    for (const char* name : {"mpeg4", "libvpx", "libxvid", ""})
        EXPECT_EQ(QualityScaleOf(name), nullptr) << name;
}

} // namespace
} // namespace lumavid

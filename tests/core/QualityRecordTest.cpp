// A job's quality target in its record: the engine's record gets the target, and the setting an
// earlier run searched for only while the settings it was searched for still hold.

#include "core/jobs/QualityRecord.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

TOutFileSet JobWithTarget() {
    TOutFileSet job{TEditSettings{}};
    job.FileName = "/videos/clip.mp4";
    job.QualityTargetOn = true;
    job.QualityTarget = 0.985;
    return job;
}

TOutputOptions OptionsOf(const TOutFileSet& job) {
    TOutputOptions options;
    ApplyQualityTarget(job, options);
    return options;
}

TQualityOutcome Searched(double setting, double score) {
    TQualityOutcome outcome;
    outcome.Setting = setting;
    outcome.Option = "crf";
    outcome.Searched = true;
    outcome.PredictedBytes = 1234567;
    outcome.PredictedSeconds = 12;
    outcome.Score = score;
    return outcome;
}

TEST(QualityRecord, ASecondStartKeepsTheSearchedSettingWhileWhatItWasSearchedForHolds) {
    TOutFileSet job = JobWithTarget();
    const TOutputOptions first = OptionsOf(job);
    EXPECT_EQ(first.QualityTarget, 0.985);
    EXPECT_EQ(first.QualityMetric, "ssim");
    EXPECT_EQ(first.QualitySetting, -1); // searched when the run starts
    KeepQualityOutcome(job, Searched(24.3, 0.9853));
    EXPECT_EQ(job.QualityPredictedBytes, 1234567);
    EXPECT_EQ(OptionsOf(job).QualitySetting, 24.3);

    // A run that used the kept setting keeps the forecast of the search.
    TQualityOutcome kept = Searched(24.3, 0.9849);
    kept.Searched = false;
    kept.PredictedBytes = -1;
    KeepQualityOutcome(job, kept);
    EXPECT_EQ(job.QualityPredictedBytes, 1234567);
    EXPECT_EQ(job.QualityScore, 0.9849);

    // Whatever the setting depends on changing sends the next start searching again.
    TOutFileSet otherTarget = job;
    otherTarget.QualityTarget = 0.99;
    EXPECT_EQ(OptionsOf(otherTarget).QualitySetting, -1);
    TOutFileSet otherProfile = job;
    otherProfile.ProfileItem = 3;
    EXPECT_EQ(OptionsOf(otherProfile).QualitySetting, -1);
    TOutFileSet scaled = job;
    scaled.ScaleOn = true;
    EXPECT_EQ(OptionsOf(scaled).QualitySetting, -1);
    // A text behind a box that is not ticked changes nothing.
    TOutFileSet untickedText = job;
    untickedText.ScaleSize = "1280:720";
    EXPECT_EQ(OptionsOf(untickedText).QualitySetting, 24.3);
    TOutFileSet clipped = job;
    clipped.TrimOn = true;
    clipped.TrimEnd = 2000000;
    EXPECT_EQ(OptionsOf(clipped).QualitySetting, -1);
    // And a job without a target gives the engine none.
    TOutFileSet off = job;
    off.QualityTargetOn = false;
    EXPECT_EQ(OptionsOf(off).QualityTarget, -1);
    EXPECT_EQ(OptionsOf(off).QualitySetting, -1);
}

TEST(QualityRecord, TellsTheSettingAndScoreAndMarksAScoreTooFarUnderTheTarget) {
    struct TCase {
        double Score;
        const char* Text;
    };
    for (const TCase c : {TCase{-1, "crf 24.3"}, TCase{0.9853, "crf 24.3, ssim 0.9853"},
                          TCase{0.9801, "crf 24.3, ssim 0.9801"},
                          TCase{0.9790, "crf 24.3, ssim 0.9790 (under 0.985)"}}) {
        TOutFileSet job = JobWithTarget();
        KeepQualityOutcome(job, Searched(24.3, c.Score));
        EXPECT_EQ(QualityText(job), c.Text);
        EXPECT_EQ(QualityShortOfTarget(job), c.Score >= 0 && c.Score < 0.98);
    }
    EXPECT_EQ(QualityText(JobWithTarget()), "");
}

} // namespace
} // namespace lumavid

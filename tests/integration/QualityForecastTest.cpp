// A job's quality search run alone before the job runs: the setting and its forecast come back
// with no output file written, and the job's run then takes the kept setting without a search.

#include "core/jobs/EngineJob.h"
#include "core/jobs/QualityForecast.h"
#include "core/jobs/QualityRecord.h"
#include "core/profiles/ProfileLookup.h"
#include "engine/runtime/FFmpegLogger.h"
#include "integration/ShippedCatalogueFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumavid::test {
namespace {

namespace fs = std::filesystem;

// Builds a job with a quality target, searches for its setting with TQualityForecast, and then
// runs the job in the engine with that setting. The outcome travels through the job's record:
// KeepQualityOutcome stores it and ApplyQualityTarget copies it into the output options the engine
// receives. A negative QualityTarget or Setting means there is none. The second case checks that a
// stopped search and a job without a target both end that way.
class QualityForecastTest : public TShippedCatalogueTest {
protected:
    static void SetUpTestSuite() {
        Prepare();
        GlobalLogger().SetLogLevel(llQuiet);
        TMediaSpec spec;
        spec.Picture = TPictureKind::Moving;
        spec.Width = 321; // odd: the encoder rounds it down
        spec.Height = 241;
        spec.VideoCodec = "mjpeg";
        // 90000/2999 is about 30.01 frames a second, so the three seconds hold about 90 frames.
        spec.FrameRate = {90000, 2999};
        spec.Duration = 3.0;
        MakeMediaFile(Folder->File("phone.mp4"), spec);
    }

    static TJobSettings Settings(const std::string& folder) {
        fs::create_directories(folder);
        const TProfileCatalogue catalogue = LoadCatalogue();
        const TProfileRef* h264 = TProfileIndex(catalogue).Find("MP4/MP4 H.264 Original Size");
        EXPECT_NE(h264, nullptr);
        TJobSettings settings;
        settings.Profile = {h264->Category, h264->Item, h264->Cell};
        settings.OutputFolder = folder;
        // The measure and the value to reach; from these the builder fills in the QualityTarget
        // that the search needs.
        settings.Quality = TJobSettings::TQuality{"ssim", 0.985};
        return settings;
    }
};

TEST_F(QualityForecastTest, TheSearchAloneForecastsTheSettingAndTheRunKeepsIt) {
    const std::string folder = Folder->File("out"), path = Folder->File("phone.mp4");
    TJobBuilder builder(Settings(folder));
    std::string error;
    std::optional<TJob> job = builder.Build(path, error);
    ASSERT_TRUE(job) << error;
    ASSERT_GE(job->OutputOptions.QualityTarget, 0);
    ASSERT_LT(job->OutputOptions.QualitySetting, 0); // nothing kept yet

    TQualityForecast forecast;
    const TQualityOutcome outcome = forecast.Search(job->InputOptions, job->OutputOptions);
    ASSERT_GE(outcome.Setting, 0);
    EXPECT_TRUE(outcome.Searched);
    EXPECT_GE(outcome.Trials, 1);
    EXPECT_GT(outcome.PredictedBytes, 0);
    EXPECT_GT(outcome.PredictedSeconds, 0);
    EXPECT_TRUE(fs::is_empty(folder)); // no working file, no output

    // Kept in the record, the setting goes to the engine and the run searches no more.
    KeepQualityOutcome(job->Record, outcome);
    // rfind with position 0 can match at the very start alone, so this tests for the prefix "crf
    // ".
    EXPECT_EQ(QualityText(job->Record).rfind("crf ", 0), 0u);
    // A copy, so the job's own options keep their unset QualitySetting and the value checked below
    // comes from the record.
    TOutputOptions output = job->OutputOptions;
    ApplyQualityTarget(job->Record, output);
    EXPECT_DOUBLE_EQ(output.QualitySetting, outcome.Setting);
    TFFmpegVCL engine;
    TInputOptions input = job->InputOptions;
    const int task = engine.AddTask(path, &input);
    ASSERT_GE(task, 0) << engine.LastErrMsg();
    ASSERT_TRUE(engine.SetOutputFile(task, output.FileName, &output)) << engine.LastErrMsg();
    TQualityOutcome ran;
    // Has to be set before Start, since the outcome of the run is reported through this callback
    // and ran is read right after Start returns.
    engine.SetOnTerminate([&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        if (info.TaskIndex == 0) ran = info.Quality;
    });
    engine.Start(0);
    EXPECT_DOUBLE_EQ(ran.Setting, outcome.Setting);
    EXPECT_FALSE(ran.Searched);
    EXPECT_TRUE(fs::exists(output.FileName));
}

TEST_F(QualityForecastTest, AStoppedSearchAndAJobWithoutATargetForecastNothing) {
    const std::string path = Folder->File("phone.mp4");
    TJobBuilder builder(Settings(Folder->File("stopped")));
    std::string error;
    const std::optional<TJob> job = builder.Build(path, error);
    ASSERT_TRUE(job) << error;
    TQualityForecast stopped;
    // Stopping before the search begins must count too: Search then returns without a setting.
    stopped.Stop();
    EXPECT_LT(stopped.Search(job->InputOptions, job->OutputOptions).Setting, 0);

    TOutputOptions plain = job->OutputOptions;
    // The same job with its target switched off leaves nothing to search for.
    plain.QualityTarget = -1;
    TQualityForecast none;
    EXPECT_LT(none.Search(job->InputOptions, plain).Setting, 0);
}

} // namespace
} // namespace lumavid::test

#include "core/jobs/JobOutcome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

TEST(JobOutcomeTest, ResultFollowsTheTerminateNotification) {
    const TTerminateInfo finished{0, true, false, {}};
    const TTerminateInfo failed{0, false, true, "Cannot write"};
    const TTerminateInfo stopped{0, false, false, {}};
    EXPECT_EQ(ResultOf(finished, false).Outcome, TTaskOutcome::Finished);
    EXPECT_EQ(ResultOf(failed, true).Outcome, TTaskOutcome::Failed);
    EXPECT_EQ(ResultOf(failed, true).Message, "Cannot write");
    EXPECT_EQ(ResultOf(stopped, true).Outcome, TTaskOutcome::Stopped);
    EXPECT_EQ(ResultOf(stopped, false).Outcome, TTaskOutcome::NotStarted);
}

// A run that went on past data its decoders refused converts, with a warning.
TEST(JobOutcomeTest, DecodeErrorsOfAConvertedRunBecomeAWarning) {
    const TTerminateInfo finished{0, true, false, {}, 5571};
    const TTerminateInfo failed{0, false, true, "Cannot write", 3};
    const TTaskResult result = ResultOf(finished, true);
    EXPECT_EQ(result.Outcome, TTaskOutcome::Finished);
    EXPECT_EQ(result.Warning, "5571 decode errors: the output may be damaged");
    EXPECT_TRUE(ResultOf(failed, true).Warning.empty());
    EXPECT_TRUE(ResultOf(TTerminateInfo{0, true, false, {}}, true).Warning.empty());
}

class FinishJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) /
                 ("finish-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        job.OutputOptions.FileName = (folder / "~temp1.mp4").string();
        job.OutputOptions.FinalFileName = (folder / "movie.mp4").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    void WriteWorkingFile() { std::ofstream(job.OutputOptions.FileName) << "converted"; }
    bool Exists(const std::string& path) const { return fs::exists(path); }

    fs::path folder;
    TJob job;
};

// Finished and stopped jobs hold a valid output: it takes the final name. Failed jobs lose their
// working file and leave the final name alone. A job that never ran created no working file, so a
// file of that name belongs to someone else (another conversion into the folder) and stays.
TEST_F(FinishJobTest, WorkingFileIsNamedOrRemovedByOutcome) {
    struct Case {
        TTaskOutcome Outcome;
        bool Named, WorkingKept;
    };
    for (const Case c :
         {Case{TTaskOutcome::Finished, true, false}, Case{TTaskOutcome::Stopped, true, false},
          Case{TTaskOutcome::Failed, false, false}, Case{TTaskOutcome::NotStarted, false, true}}) {
        SCOPED_TRACE(int(c.Outcome));
        fs::remove(job.OutputOptions.FinalFileName);
        WriteWorkingFile();
        const TJobFinish finish = FinishJob(job.OutputOptions, {c.Outcome, {}, {}, {}});
        EXPECT_EQ(finish.Named, c.Named);
        EXPECT_TRUE(finish.Error.empty());
        EXPECT_EQ(Exists(job.OutputOptions.FileName), c.WorkingKept);
        EXPECT_EQ(Exists(job.OutputOptions.FinalFileName), c.Named);
    }
}

TEST_F(FinishJobTest, FailedRenameIsReported) {
    WriteWorkingFile();
    job.OutputOptions.FinalFileName = (folder / "missing" / "movie.mp4").string();
    const TJobFinish finish = FinishJob(job.OutputOptions, {TTaskOutcome::Finished, {}, {}, {}});
    EXPECT_FALSE(finish.Named);
    EXPECT_FALSE(finish.Error.empty());
    EXPECT_TRUE(Exists(job.OutputOptions.FileName));
}

} // namespace
} // namespace lumavid

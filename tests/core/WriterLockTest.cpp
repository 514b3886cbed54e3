// The lock of a file being written, and the tidy-ups that leave a locked working file alone.

#include "base/WriterLock.h"

#include "core/jobs/JobOutcome.h"
#include "core/list/SavedListFile.h"
#include "core/settings/OptionsFile.h"
#include "support/FileBytes.h"
#include "support/MediaFixtures.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

class WriterLockTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return Temp.File(name); }
    static void Write(const std::string& path, const std::string& text) {
        test::WriteBytes(path, text);
    }
    static std::string Read(const std::string& path) { return test::ReadBytes(path); }

    test::TTempFolder Temp;
    // Refers into Temp, so it has to be declared after it.
    const fs::path& Folder = Temp.Path();
};

TEST_F(WriterLockTest, WriterHoldsItsFileUntilItClosesIt) {
    const std::string path = File("~temp.mp4");
    EXPECT_FALSE(LockedByWriter(path)); // missing
    Write(path, "left over");
    EXPECT_FALSE(LockedByWriter(path));

    // The result is a descriptor, or a negative errno value on failure, which is why the message
    // prints -writer. The later calls come from this same process, so the lock must conflict
    // between two opens within one process, as flock locks do and POSIX record locks do not.
    const int writer = OpenLockedForWriting(path);
    ASSERT_GE(writer, 0) << -writer;
    EXPECT_EQ(fs::file_size(path), 0u); // a file nobody held is emptied
    // These bytes would be lost if a second opener emptied the file before it had the lock.
    ASSERT_EQ(::write(writer, "mine", 4), 4);
    EXPECT_TRUE(LockedByWriter(path));
    EXPECT_TRUE(LockedByWriter(path)); // asking takes no lock that stays
    // A second writer neither gets it nor cuts it.
    EXPECT_EQ(OpenLockedForWriting(path), -EWOULDBLOCK);
    EXPECT_EQ(Read(path), "mine");

    ::close(writer);
    // Closing the descriptor is enough to release the lock; the file itself stays in place.
    EXPECT_FALSE(LockedByWriter(path));
    const int next = OpenLockedForWriting(path);
    EXPECT_GE(next, 0);
    ::close(next);
    // A missing folder is reported and not created.
    EXPECT_EQ(OpenLockedForWriting(File("missing/~temp.mp4")), -ENOENT);
}

// Every tidy-up of working files skips one that a writer holds (a conversion of another program
// into the same folder) and still does its work on the others.
TEST_F(WriterLockTest, TidyUpsLeaveALockedWorkingFileAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::string& locked, const std::string& free)> tidy;
    };
    const auto savedJob = [](TJobState state, const std::string& working) {
        TSavedJob saved{TOutFileSet(TEditSettings{}), state, working};
        saved.Record.FileName = "/in/movie.avi";
        saved.Record.OutputFileName = "movie.mp4";
        return saved;
    };
    // The final name lies beside the working file, so a wrongly renamed locked file can be found
    // by the check at the end of the loop.
    const auto finishJob = [](const std::string& working, TTaskOutcome outcome) {
        TJob job;
        job.OutputOptions.FileName = working;
        job.OutputOptions.FinalFileName = working + ".final.mp4";
        FinishJob(job.OutputOptions, {outcome, {}, {}, {}});
    };
    // The locked file is given different job states, but the free one only those whose tidy-up
    // deletes it. A finished job would otherwise move its working file to the final name, so that
    // row guards against a rename and not just a deletion.
    const Case cases[] = {
        {"the window's start", [this](auto&, auto&) { DeleteTempFile(Folder.string()); }},
        {"an interrupted run's unfinished job",
         [&](auto& locked, auto& free) {
             FinishInterruptedRun(
                 {savedJob(TJobState::Running, locked), savedJob(TJobState::Waiting, free)});
         }},
        {"an interrupted run's finished job",
         [&](auto& locked, auto& free) {
             FinishInterruptedRun(
                 {savedJob(TJobState::Finished, locked), savedJob(TJobState::Failed, free)});
         }},
        {"a failed job",
         [&](auto& locked, auto& free) {
             finishJob(locked, TTaskOutcome::Failed);
             finishJob(free, TTaskOutcome::Failed);
         }},
        {"a finished job",
         [&](auto& locked, auto& free) {
             finishJob(locked, TTaskOutcome::Finished);
             finishJob(free, TTaskOutcome::Failed);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names matter for the first case, which passes only the folder, so DeleteTempFile has
        // to find both files by itself.
        const std::string locked = File("~temp.mp4"), free = File("~temp1.mp4");
        const int writer = OpenLockedForWriting(locked);
        ASSERT_GE(writer, 0) << -writer;
        ASSERT_EQ(::write(writer, "being written", 13), 13);
        Write(free, "");
        c.tidy(locked, free);
        // The content is compared, since a tidy-up that emptied the file would still leave it
        // existing.
        EXPECT_EQ(Read(locked), "being written");
        EXPECT_FALSE(fs::exists(locked + ".final.mp4"));
        EXPECT_FALSE(fs::exists(free));
        ::close(writer);
        // The locked file outlives each tidy-up, so the folder is emptied and made again to give
        // the next case a clean start.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
}

} // namespace
} // namespace lumavid

// Handing a job to the engine opens its input once, in the task, and makes the job from what the
// task shows of that input: the job a probe of the file makes, and no task when it fails.

#include "core/jobs/EngineJob.h"
#include "engine/runtime/FFmpegLogger.h"
#include "integration/ShippedCatalogueFixture.h"
#include "support/FileBytes.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumavid::test {
namespace {

namespace fs = std::filesystem;

// Compares two ways of making a job from the same file: TJobBuilder::Build, which probes the file
// by itself, and Add, which opens it as an engine task and makes the job from that task's input.
// The suite writes its clips once into the shared Folder, and each case then uses a fresh engine
// and builder. The task count after each attempt shows whether the engine kept the task. A task
// that is not kept must be gone once its TNewTask leaves scope.
class EngineJobTest : public TShippedCatalogueTest {
protected:
    static void SetUpTestSuite() {
        // Must come first: it loads the converter's libraries and creates Folder, which the lines
        // below dereference.
        Prepare();
        GlobalLogger().SetLogLevel(llQuiet);
        MakeMediaFile(Folder->File("clip.mp4"));
        // A clip with sound alone, so the comparison also covers an input that has no video.
        TMediaSpec audio;
        audio.Video = false;
        audio.Duration = 0.5;
        MakeMediaFile(Folder->File("tone.mka"), audio);
        WriteBytes(Folder->File("notes.txt"), "not a media file\n");
    }

    // Jobs of the catalogue's first item into folder (made when missing).
    static TJobSettings Settings(const std::string& folder, bool make = true) {
        // With make false the folder stays missing, which is how the Refused case gets an output
        // that cannot be set up.
        if (make) fs::create_directories(folder);
        const TProfileCatalogue catalogue = LoadCatalogue();
        TJobSettings settings;
        settings.Profile = {0, 0, catalogue.Cell(0, 0)};
        settings.OutputFolder = folder;
        return settings;
    }

    // The job of path handed to the engine in one pass, as the file list and the command line
    // hand theirs.
    static TAddOutcome Add(TFFmpegVCL& engine, TJobBuilder& builder, const std::string& path,
                           std::optional<TJob>& job, std::string& error) {
        TEngineTasks tasks(engine);
        // The new task goes behind the existing ones, at index TaskCount(), and opens the input
        // while it is constructed. Until Keep succeeds, leaving this function removes it again.
        TNewTask task(tasks, tasks.TaskCount(), builder.Input(path));
        error = task.Error();
        if (!task.Input()) return TAddOutcome::NotOpened;
        TJob made = builder.Make(path, *task.Input());
        const bool kept = task.Keep(made);
        // Read a second time because Keep can fail with a message of its own after the input
        // opened well.
        error = task.Error();
        if (!kept) return TAddOutcome::Refused;
        // Moved out after Keep has succeeded, so job stays empty on both failure paths.
        job = std::move(made);
        return TAddOutcome::Added;
    }
};

TEST_F(EngineJobTest, TheJobIsMadeFromTheTasksOpenedInputAsFromAProbe) {
    for (const char* name : {"clip.mp4", "tone.mka"}) {
        SCOPED_TRACE(name);
        const std::string path = Folder->File(name);
        std::string error;
        // The two builders write to different folders, so the full output paths differ and the
        // checks at the end compare file names alone.
        TJobBuilder probing(Settings(Folder->File(std::string("probed-") + name)));
        const std::optional<TJob> probed = probing.Build(path, error);
        ASSERT_TRUE(probed) << error;

        TFFmpegVCL engine;
        TJobBuilder builder(Settings(Folder->File(std::string("added-") + name)));
        std::optional<TJob> job;
        ASSERT_EQ(Add(engine, builder, path, job, error), TAddOutcome::Added) << error;
        ASSERT_TRUE(job);
        EXPECT_EQ(engine.TasksCount(), 1);
        EXPECT_EQ(engine.Tasks(0)->FfileName, fs::path(job->OutputOptions.FileName).filename());
        EXPECT_FALSE(fs::exists(job->OutputOptions.FileName)); // made when the task runs

        // The facts in a come from the task's opened input, those in b from the separate probe.
        const TInputFacts& a = job->Input;
        const TInputFacts& b = probed->Input;
        EXPECT_EQ(a.FileName, path);
        EXPECT_EQ(a.FormatName, b.FormatName);
        EXPECT_EQ(a.Duration, b.Duration);
        EXPECT_EQ(a.FileSize, b.FileSize);
        EXPECT_EQ(a.BitRate, b.BitRate);
        EXPECT_EQ(a.HasVideo, b.HasVideo);
        EXPECT_EQ(a.HasAudio, b.HasAudio);
        EXPECT_EQ(a.Width, b.Width);
        EXPECT_EQ(a.Height, b.Height);
        EXPECT_DOUBLE_EQ(a.FrameRate, b.FrameRate);
        EXPECT_EQ(job->Record.OutputFileName, probed->Record.OutputFileName);
        EXPECT_EQ(job->InputOptions.FileName, probed->InputOptions.FileName);
        EXPECT_EQ(job->OutputOptions.FileExt, probed->OutputOptions.FileExt);
        EXPECT_EQ(fs::path(job->OutputOptions.FileName).filename(),
                  fs::path(probed->OutputOptions.FileName).filename());
    }
}

TEST_F(EngineJobTest, FailuresLeaveNoTask) {
    struct TCase {
        const char* input;
        bool outputFolderExists;
        TAddOutcome outcome;
        const char* message; // part of the error
    };
    // The first two inputs fail while opening, one because it is missing and one because it is
    // plain text. The third opens well and fails in Keep, because its output folder does not
    // exist.
    const TCase cases[] = {
        {"missing.mp4", true, TAddOutcome::NotOpened, "no such file or directory"},
        {"notes.txt", true, TAddOutcome::NotOpened, "Unknown format"},
        {"clip.mp4", false, TAddOutcome::Refused, "Cannot convert, error: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.input);
        TFFmpegVCL engine;
        TJobBuilder builder(c.outputFolderExists ? Settings(Folder->File("out"))
                                                 : Settings(Folder->File("gone/out"), false));
        std::optional<TJob> job;
        std::string error;
        EXPECT_EQ(Add(engine, builder, Folder->File(c.input), job, error), c.outcome);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(job);
        EXPECT_EQ(engine.TasksCount(), 0);
    }
    // A job that cannot be built takes its opened task with it.
    TFFmpegVCL engine;
    TEngineTasks tasks(engine);
    TJobBuilder builder(Settings(Folder->File("out")));
    // The exception leaves the block after the task was added but before Keep. Unwinding destroys
    // the TNewTask, and that has to bring the count from 1 back to 0.
    EXPECT_THROW(
        {
            TNewTask task(tasks, 0, builder.Input(Folder->File("clip.mp4")));
            ASSERT_EQ(engine.TasksCount(), 1);
            throw std::runtime_error("the job could not be built");
        },
        std::runtime_error);
    EXPECT_EQ(engine.TasksCount(), 0);
}

} // namespace
} // namespace lumavid::test

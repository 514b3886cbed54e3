// The engine component outside a run: properties, libraries, building and arranging the task
// list, the guards once a run has started.

#include "engine/FFmpegVCLTestFixture.h"

#include <gmock/gmock.h>

namespace lumavid::test {
namespace {

using ::testing::HasSubstr;

// Checks the component's settings and its task list, largely without converting anything. Each
// test starts with a fresh component from the fixture and fills it through AddTask, AddInputFile
// and SetOutputFile. These report a bad file or option by -1 or false with the text in LastErrMsg,
// and leave the list as it was, while an index outside the list throws. The last tests call Start:
// from then on changes to the list throw until ClearTasks is called.
TEST_F(FFmpegVCLTest, StartsWithDocumentedDefaults) {
    EXPECT_EQ(TFFmpegVCL::Version(), "3.1");
    EXPECT_EQ(VCL->ProgressInterval(), 500);
    EXPECT_EQ(VCL->ThreadPriority(), tpNormal);
    EXPECT_TRUE(VCL->TriggerEventInMainThread());
    EXPECT_FALSE(VCL->Preview());
    EXPECT_FALSE(VCL->PreviewBitmap());
    EXPECT_EQ(VCL->Verbose(), 1);
    EXPECT_EQ(VCL->About(), "");
    EXPECT_EQ(VCL->UserData(), nullptr);
    EXPECT_NE(VCL->AVProbe(), nullptr);
    EXPECT_EQ(VCL->TasksCount(), 0);
    EXPECT_TRUE(VCL->AVLibLoaded());
}

TEST_F(FFmpegVCLTest, ProgressIntervalIsAtLeast100) {
    // Pairs of the value set and the value read back: 50 and -5 are raised to 100, 101 is kept.
    // The first entry names std::pair so that the type of the list can be deduced; the others
    // follow it.
    for (const auto& [set, read] : {std::pair{50, 100}, {100, 100}, {101, 101}, {-5, 100}}) {
        VCL->SetProgressInterval(set);
        EXPECT_EQ(VCL->ProgressInterval(), read) << set;
    }
}

TEST_F(FFmpegVCLTest, LoadAVLibReportsTheLoadersErrorAndLoadsAgain) {
    VCL->UnloadAVLib();
    EXPECT_FALSE(VCL->AVLibLoaded());
    // With the system search on, the loader could still find the libraries elsewhere and the load
    // from the missing folder might succeed. The switch belongs to the global loader, so it is
    // turned on again before anything is checked.
    GlobalLoader().SetSystemSearch(false);
    EXPECT_FALSE(VCL->LoadAVLib(Out.File("no-such-folder")));
    GlobalLoader().SetSystemSearch(true);
    EXPECT_FALSE(VCL->LastErrMsg().empty());
    EXPECT_EQ(VCL->LastErrMsg(), GlobalLoader().LastErrMsg());
    EXPECT_FALSE(VCL->AVLibLoaded());
    // Without libraries AddTask reports failure by its result instead of throwing.
    EXPECT_EQ(VCL->AddTask(Input()), -1);
    // The suite loads the libraries once for all its tests, so they have to be bound again before
    // this one ends.
    EXPECT_TRUE(VCL->LoadAVLib("")) << VCL->LastErrMsg();
    EXPECT_TRUE(VCL->AVLibLoaded());
}

TEST_F(FFmpegVCLTest, AddTaskStoresTheRecordAndAttachesAProbe) {
    TInputOptions options;
    options.Tag = 7;
    ASSERT_EQ(VCL->AddTask(Input(), &options), 0) << VCL->LastErrMsg();
    EXPECT_EQ(options.FileName, Input()); // the caller's record is completed
    TFFmpeg* task = VCL->Tasks(0);
    EXPECT_EQ(task->Converter().nb_input_files(), 1);
    EXPECT_EQ(task->InputOptions(0).Tag, 7);
    EXPECT_EQ(task->InputOptions(0).FileName, Input());
    ASSERT_NE(task->GetProbe(0)->FileHandle(), nullptr);
    // The probe looks at the very context the converter opened, not at a second opening of the
    // file.
    EXPECT_EQ(task->GetProbe(0)->FileHandle(), task->Converter().InputFiles()[0].ctx.get());
    EXPECT_EQ(task->GetProbe(0)->VideoStreamCount(), 1);
    // Each task has a probe of its own, apart from the component's.
    EXPECT_NE(task->GetProbe(0), VCL->AVProbe());
}

TEST_F(FFmpegVCLTest, TextFormsBuildTheirRecords) {
    // Times are in microseconds, so this starts at 0.2 s. Several options are separated by line
    // breaks, as in the output text below.
    ASSERT_EQ(VCL->AddTask(Input(), std::string("TimeStart=200000")), 0) << VCL->LastErrMsg();
    EXPECT_EQ(VCL->Tasks(0)->InputOptions(0).TimeStart, 200000);
    ASSERT_TRUE(VCL->SetOutputFile(0, Out.File("a.mpg"), std::string("Hook=1\nTimeLength=500000")))
        << VCL->LastErrMsg();
    const TOutputOptions& stored = VCL->Tasks(0)->OutputOptions(0);
    EXPECT_EQ(stored.FileName, Out.File("a.mpg"));
    EXPECT_TRUE(stored.CustomHook);
    EXPECT_EQ(stored.TimeLength, 500000);
    // Hook=1 does more than set the flag in the record: the converter's event has to be connected
    // as well.
    EXPECT_TRUE(static_cast<bool>(VCL->Tasks(0)->Converter().Events().OnCustomHook));
}

TEST_F(FFmpegVCLTest, AddTaskOnAFileThatCannotBeOpenedLeavesNoTask) {
    ASSERT_EQ(VCL->AddTask(Input()), 0);
    const std::string missing = Out.File("missing.mp4");
    // The failed call must take its task back, so the count stays at the one task added before.
    // InsertInputFile below keeps to the same rule.
    EXPECT_EQ(VCL->AddTask(missing), -1);
    EXPECT_EQ(VCL->TasksCount(), 1);
    EXPECT_EQ(VCL->LastErrMsg(), OpenErrorText(missing, AVERROR(ENOENT)));
    EXPECT_EQ(VCL->InsertInputFile(0, missing), -1);
    EXPECT_EQ(VCL->TasksCount(), 1);
}

TEST_F(FFmpegVCLTest, AnInvalidOptionValueFailsTheTaskWithItsMessage) {
    EXPECT_EQ(VCL->AddTask(Input(), std::string("ss=not-a-time")), -1);
    EXPECT_EQ(VCL->TasksCount(), 0);
    EXPECT_FALSE(VCL->LastErrMsg().empty());
}

TEST_F(FFmpegVCLTest, TaskTakesTwentyInputsAndTwentyOutputs) {
    ASSERT_EQ(VCL->AddTask(Input()), 0);
    // Starts at 1 because AddTask already supplied input 0. The loop fills slots 1 to 19, and the
    // next call is the twenty-first input and is refused.
    for (int i = 1; i < MAX_FILES; ++i)
        ASSERT_TRUE(VCL->AddInputFile(0, Input())) << i << VCL->LastErrMsg();
    EXPECT_EQ(VCL->Tasks(0)->Converter().nb_input_files(), 20);
    EXPECT_FALSE(VCL->AddInputFile(0, Input()));
    EXPECT_EQ(VCL->LastErrMsg(), "max input files 20 reached");
    EXPECT_EQ(VCL->Tasks(0)->GetProbe(19)->FileHandle(),
              VCL->Tasks(0)->Converter().InputFiles()[19].ctx.get());

    for (int i = 0; i < MAX_FILES; ++i)
        ASSERT_TRUE(VCL->SetOutputFile(0, Out.File(std::to_string(i) + ".mpg")))
            << i << VCL->LastErrMsg();
    // The outputs have their own limit, and reaching it leaves the twenty accepted ones in place.
    EXPECT_FALSE(VCL->SetOutputFile(0, Out.File("extra.mpg")));
    EXPECT_EQ(VCL->LastErrMsg(), "max output files 20 reached");

    // The output files come with the run; a task let go without running made none.
    VCL->ClearTasks();
    EXPECT_TRUE(std::filesystem::is_empty(Out.Path()));
}

TEST_F(FFmpegVCLTest, FailedAddInputFileLeavesTheTaskAsItWas) {
    ASSERT_EQ(VCL->AddTask(Input()), 0);
    TInputOptions options;
    // A marker: if slot 1 still reads 0 after the failure, the caller's options were not left
    // behind in the task.
    options.Tag = 3;
    const std::string missing = Out.File("missing.mp4");
    EXPECT_FALSE(VCL->AddInputFile(0, missing, &options));
    EXPECT_EQ(VCL->LastErrMsg(), OpenErrorText(missing, AVERROR(ENOENT)));
    EXPECT_EQ(VCL->Tasks(0)->Converter().nb_input_files(), 1);
    EXPECT_EQ(VCL->Tasks(0)->InputOptions(1).Tag, 0);
}

TEST_F(FFmpegVCLTest, FailedSetOutputFileLeavesTheSlotEmpty) {
    ASSERT_EQ(VCL->AddTask(Input()), 0);
    TOutputOptions options;
    options.FileFormat = "no-such-format";
    // The marker for the output side; the unknown format makes the call fail, and slot 0 must
    // still read 0.
    options.Tag = 9;
    EXPECT_FALSE(VCL->SetOutputFile(0, Out.File("a.mpg"), &options));
    EXPECT_FALSE(VCL->LastErrMsg().empty());
    EXPECT_EQ(VCL->Tasks(0)->Converter().nb_output_files(), 0);
    EXPECT_EQ(VCL->Tasks(0)->OutputOptions(0).Tag, 0);
}

TEST_F(FFmpegVCLTest, InsertExchangeAndRemoveArrangeTheList) {
    ASSERT_EQ(VCL->AddTask(Input()), 0);
    ASSERT_EQ(VCL->AddTask(Input()), 1);
    // Tasks are recognised by address, since all of them have the same input. The list goes from
    // first, second to first, inserted, second; the exchange gives second, inserted, first;
    // removing index 1 leaves second, first.
    TFFmpeg* first = VCL->Tasks(0);
    TFFmpeg* second = VCL->Tasks(1);
    ASSERT_EQ(VCL->InsertInputFile(1, Input()), 1);
    TFFmpeg* inserted = VCL->Tasks(1);
    EXPECT_EQ(VCL->Tasks(2), second);

    VCL->Exchange(0, 2);
    EXPECT_EQ(VCL->Tasks(0), second);
    EXPECT_EQ(VCL->Tasks(2), first);

    VCL->RemoveTask(1);
    EXPECT_EQ(VCL->TasksCount(), 2);
    EXPECT_NE(VCL->Tasks(0), inserted);
    EXPECT_NE(VCL->Tasks(1), inserted);

    // Two tasks are left, so 2 is the first index past the end.
    EXPECT_THROW(VCL->Tasks(2), std::out_of_range);
    EXPECT_THROW(VCL->RemoveTask(-1), std::out_of_range);
    EXPECT_THROW(VCL->Exchange(0, 5), std::out_of_range);
    EXPECT_THROW(VCL->SetOutputFile(7, Out.File("a.mpg")), std::out_of_range);
}

TEST_F(FFmpegVCLTest, PreviewFlagsReachEveryTask) {
    ASSERT_EQ(VCL->AddTask(Input()), 0);
    VCL->SetPreviewBitmap(true);
    // Added after the flag was set, to show that a new task takes over the current flags just as
    // an existing one is updated.
    ASSERT_EQ(VCL->AddTask(Input()), 1);
    EXPECT_EQ(VCL->Tasks(0)->Converter().PostHooks(), TPostHooks(phBitmap));
    EXPECT_EQ(VCL->Tasks(1)->Converter().PostHooks(), TPostHooks(phBitmap));

    bool closed = false;
    // Preview is switched off without a run, and the task must still report the closing.
    VCL->Tasks(0)->Converter().Events().OnPreviewClosed = [&closed] { closed = true; };
    VCL->SetPreview(true);
    EXPECT_EQ(VCL->Tasks(0)->Converter().PostHooks(), TPostHooks(phBitmap | phPreview));
    VCL->SetPreview(false);
    VCL->SetPreviewBitmap(false);
    EXPECT_TRUE(closed);
    EXPECT_EQ(VCL->Tasks(0)->Converter().PostHooks(), 0u);
    EXPECT_EQ(VCL->Tasks(1)->Converter().PostHooks(), 0u);
}

// An empty run ends at once; from then on until ClearTasks every guarded operation is refused.
TEST_F(FFmpegVCLTest, GuardedOperationsAreRefusedAfterARunUntilClearTasks) {
    VCL->Start(0);
    // No waiting is needed: with 0 threads the closing notification arrives inside Start.
    ASSERT_TRUE(FinalDelivered());
    EXPECT_EQ(TerminateRecords().size(), 1u);

    // The names are those in the message, not those of the methods: InsertInputFile reports
    // AddTask and Start reports StartTask. The list is empty, so the guard must act before the
    // index is checked; an out_of_range is not a runtime_error and would escape the catch below.
    const std::vector<std::pair<std::string, std::function<void()>>> guarded = {
        {"AddTask", [&] { VCL->AddTask(Input()); }},
        {"AddTask", [&] { VCL->InsertInputFile(0, Input()); }},
        {"AddInputFile", [&] { VCL->AddInputFile(0, Input()); }},
        {"SetOutputFile", [&] { VCL->SetOutputFile(0, Out.File("a.mpg")); }},
        {"RemoveTask", [&] { VCL->RemoveTask(0); }},
        {"Exchange", [&] { VCL->Exchange(0, 0); }},
        {"StartTask", [&] { VCL->Start(1); }},
    };
    for (const auto& [name, call] : guarded) {
        try {
            call();
            ADD_FAILURE() << name << " was not refused";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot " + name + " while working.");
        }
    }
    VCL->Stop(true); // no effect once the run has ended
    EXPECT_EQ(TerminateRecords().size(), 1u);

    VCL->ClearTasks();
    EXPECT_EQ(VCL->AddTask(Input()), 0) << VCL->LastErrMsg();
}

TEST_F(FFmpegVCLTest, EmptyThreadModeRunDeliversTheFinalNotificationOffTheMainThread) {
    VCL->Start(2);
    ASSERT_TRUE(WaitForFinal());
    const auto records = TerminateRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].Info.Finished);
    // The closing notification comes from another thread even though TriggerEventInMainThread is
    // on by default, so a handler has to lock what it shares with the main thread.
    EXPECT_NE(records[0].Thread, std::this_thread::get_id());
    VCL->ClearTasks();
}

TEST_F(FFmpegVCLTest, StopOutsideARunChangesNothing) {
    ASSERT_GE(AddConvertTask("a.mpg"), 0);
    // A stop outside a run is not remembered: the Start that follows still converts the task.
    // Stopping a single task beforehand does carry over into the run.
    VCL->Stop(true);
    EXPECT_TRUE(TerminateRecords().empty());
    VCL->Start(0);
    EXPECT_TRUE(TerminateOf(0).Finished);
}

} // namespace
} // namespace lumavid::test

// Runs of the engine component: scheduling in thread mode and in the calling thread, failing and
// stopped tasks, pause, resume and stop, and where the events arrive.

#include "engine/FFmpegVCLTestFixture.h"
#include "engine/runtime/CodecThreads.h"

#include <atomic>
#include <filesystem>

namespace lumavid::test {
namespace {

// Drives whole runs and checks which tasks convert, in what order they end and on which thread the
// events arrive. Gates holds a task at its first packet, so a test can look at a run standing
// still and then let tasks go one at a time; it has to be installed before Start. The fixture
// records the terminate notifications as they arrive, the one with index -1 closing the run, and
// ClearTasks then frees the list for new tasks.
class FFmpegVCLRun : public FFmpegVCLTest {
protected:
    // Tasks 0 .. count-1, each held by Gates at its first packet.
    void AddGatedTasks(int count) {
        for (int i = 0; i < count; ++i) {
            // A failed ASSERT returns from this helper alone; the test body carries on with fewer
            // tasks.
            ASSERT_EQ(AddConvertTask("out" + std::to_string(i) + ".mpg"), i);
            Gates.Install(VCL->Tasks(i), i);
        }
    }
    // Compares the whole set, which keeps the tasks already released. Later waits must list those
    // too, and one task too many makes the wait time out.
    bool WaitEntered(const std::set<int>& tasks) {
        return WaitUntil([&] { return Gates.Entered() == tasks; });
    }
    std::vector<int> NotifiedOrder() {
        std::vector<int> order;
        for (const auto& r : TerminateRecords())
            order.push_back(r.Info.TaskIndex);
        return order;
    }

    // The installed gates capture this object. TearDown destroys the component before this member
    // goes, so no task outlives its gate.
    TTaskGates Gates;
};

TEST_F(FFmpegVCLRun, ThreadModeRunsAtMostNTasksAndStartsTheNextWhenOneEnds) {
    AddGatedTasks(5);
    VCL->Start(3);
    ASSERT_TRUE(WaitEntered({0, 1, 2}));
    // Nothing ended, so nothing else may have started.
    EXPECT_FALSE(VCL->Tasks(3)->Converting());
    EXPECT_FALSE(VCL->Tasks(4)->Converting());
    EXPECT_THROW(VCL->ClearTasks(), std::runtime_error);

    // Task 1 alone is let go, and task 0 stays held until task 3 has taken the free place. That is
    // why order[0] must be 1, while the order of the later tasks is left unchecked.
    Gates.Release(1);
    ASSERT_TRUE(WaitEntered({0, 1, 2, 3}));
    EXPECT_FALSE(VCL->Tasks(4)->Converting());
    Gates.Release(0);
    ASSERT_TRUE(WaitEntered({0, 1, 2, 3, 4}));
    for (int i : {2, 3, 4})
        Gates.Release(i);
    ASSERT_TRUE(WaitForFinal());

    const std::vector<int> order = NotifiedOrder();
    // Five tasks and the closing -1.
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order.back(), -1);
    for (int i = 0; i < 5; ++i) {
        const TTerminateInfo info = TerminateOf(i);
        EXPECT_TRUE(info.Finished) << i;
        EXPECT_FALSE(info.Exception) << i << info.ExceptionMsg;
        EXPECT_TRUE(std::filesystem::file_size(Out.File("out" + std::to_string(i) + ".mpg")) > 0);
    }
    VCL->ClearTasks();
    EXPECT_EQ(VCL->TasksCount(), 0);
}

TEST_F(FFmpegVCLRun, CallingThreadModeConvertsEverythingBeforeStartReturns) {
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(AddConvertTask("out" + std::to_string(i) + ".mpg"), i);
    std::atomic<int> progressOffMain{0}, progress{0};
    VCL->SetOnProgress([&](TCustomFFmpegVCL*, TProgressInfo* info) {
        ++progress;
        if (std::this_thread::get_id() != MainThread) ++progressOffMain;
        EXPECT_GE(info->TaskIndex, 0);
    });
    VCL->Start(0);

    // Checked without waiting or serving the dispatcher: with 0 threads all notifications must be
    // there when Start returns.
    EXPECT_EQ(NotifiedOrder(), (std::vector<int>{0, 1, -1}));
    for (const auto& r : TerminateRecords()) {
        EXPECT_TRUE(r.Info.Finished);
        EXPECT_EQ(r.Thread, std::this_thread::get_id());
    }
    EXPECT_GT(progress, 0);
    EXPECT_EQ(progressOffMain, 0);
    VCL->ClearTasks();
}

TEST_F(FFmpegVCLRun, StopWithTwoRunningAndThreePendingNotifiesAllFiveThenTheEnd) {
    AddGatedTasks(5);
    VCL->Start(2);
    ASSERT_TRUE(WaitEntered({0, 1}));
    // No gate is released here: the gates also open once their task is told to stop. Stop(true)
    // waits for the running tasks, so Converting() can be checked right after it.
    VCL->Stop(true);
    EXPECT_FALSE(VCL->Tasks(0)->Converting());
    EXPECT_FALSE(VCL->Tasks(1)->Converting());
    ASSERT_TRUE(WaitForFinal());

    const std::vector<int> order = NotifiedOrder();
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.back(), -1);
    for (int i = 0; i < 5; ++i) {
        const TTerminateInfo info = TerminateOf(i);
        // A stopped task is neither finished nor failed, so both flags stay false.
        EXPECT_FALSE(info.Finished) << i;
        EXPECT_FALSE(info.Exception) << i << info.ExceptionMsg;
    }
    // The tasks that never started left no working file behind.
    EXPECT_FALSE(std::filesystem::exists(Out.File("out4.mpg")));
    EXPECT_EQ(Gates.Entered(), (std::set<int>{0, 1}));
    VCL->ClearTasks();
}

TEST_F(FFmpegVCLRun, TaskWithoutOutputFailsAndTheOthersConvert) {
    ASSERT_EQ(AddConvertTask("out0.mpg"), 0);
    ASSERT_EQ(VCL->AddTask(Input()), 1);
    ASSERT_EQ(AddConvertTask("out2.mpg"), 2);
    std::atomic<int> mostRunning{0};
    // Called because AddConvertTask sets CustomHook; it samples how many tasks run while pictures
    // are being converted.
    VCL->SetOnCustomHook([&](TCustomFFmpegVCL*, THookInfo* info) {
        mostRunning = std::max(mostRunning.load(), RunningTaskCount());
        info->Update = false;
    });
    VCL->Start(2);
    ASSERT_TRUE(WaitForFinal());

    EXPECT_EQ(NotifiedOrder().size(), 4u);
    EXPECT_EQ(NotifiedOrder().back(), -1);
    EXPECT_TRUE(TerminateOf(0).Finished);
    EXPECT_TRUE(TerminateOf(2).Finished);
    const TTerminateInfo failed = TerminateOf(1);
    EXPECT_FALSE(failed.Finished);
    EXPECT_TRUE(failed.Exception);
    EXPECT_EQ(failed.ExceptionMsg, "At least one output file must be specified");
    EXPECT_TRUE(Logged(llQuiet, "At least one output file must be specified"));
    EXPECT_LE(mostRunning, 2);
    VCL->ClearTasks();
}

// The turn of a task stopped beforehand ends it without converting; the next one takes its place.
TEST_F(FFmpegVCLRun, TaskStoppedBeforeItsTurnNeverConverts) {
    // One worker thread and the calling thread both take the tasks one by one, so the exact order
    // 0, 1, 2, -1 holds in both modes.
    for (const int threads : {1, 0}) {
        SCOPED_TRACE(threads);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(AddConvertTask("out" + std::to_string(i) + ".mpg"), i);
        VCL->Tasks(1)->Stop(false);
        VCL->Start(threads);
        ASSERT_TRUE(WaitForFinal());
        EXPECT_EQ(NotifiedOrder(), (std::vector<int>{0, 1, 2, -1}));
        EXPECT_TRUE(TerminateOf(0).Finished);
        EXPECT_FALSE(TerminateOf(1).Finished);
        EXPECT_FALSE(TerminateOf(1).Exception);
        EXPECT_TRUE(TerminateOf(2).Finished);
        EXPECT_FALSE(std::filesystem::exists(Out.File("out1.mpg")));
        VCL->ClearTasks();
        // Without this the second pass would find the -1 of the first, and WaitForFinal and
        // TerminateOf would answer from old records.
        ClearRecords();
    }
}

} // namespace
} // namespace lumavid::test

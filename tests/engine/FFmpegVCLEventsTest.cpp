// Where the component's events run and what they carry, the custom hook's flags, pause and resume,
// and the priority of the conversion threads.

#include "engine/FFmpegVCLTestFixture.h"

#include <atomic>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lumavid::test {
namespace {

using FFmpegVCLEvents = FFmpegVCLTest;

// Progress and preview frames go to the main thread unless told otherwise; the custom hook runs on
// the conversion thread; in thread mode OnTerminate runs on neither.
TEST_F(FFmpegVCLEvents, EventsArriveOnTheirThreads) {
    for (const bool inMain : {true, false}) {
        SCOPED_TRACE(inMain);
        ASSERT_EQ(AddConvertTask("a.mpg"), 0);
        VCL->SetTriggerEventInMainThread(inMain);
        VCL->SetPreviewBitmap(true);
        std::mutex lock;
        std::set<std::thread::id> progressThreads, previewThreads, hookThreads;
        int previews = 0;
        VCL->SetOnProgress([&](TCustomFFmpegVCL* sender, TProgressInfo* info) {
            EXPECT_EQ(sender, VCL.get());
            EXPECT_EQ(info->TaskIndex, 0);
            std::lock_guard l(lock);
            progressThreads.insert(std::this_thread::get_id());
        });
        VCL->SetOnPreviewBitmap([&](TCustomFFmpegVCL*, const TPreviewInfo& info) {
            EXPECT_NE(info.Bitmap, nullptr);
            std::lock_guard l(lock);
            ++previews;
            previewThreads.insert(std::this_thread::get_id());
        });
        VCL->SetOnCustomHook([&](TCustomFFmpegVCL*, THookInfo* info) {
            EXPECT_EQ(info->TaskIndex, 0);
            info->Update = false;
            std::lock_guard l(lock);
            hookThreads.insert(std::this_thread::get_id());
        });
        VCL->Start(1);
        ASSERT_TRUE(WaitForFinal());

        ASSERT_EQ(hookThreads.size(), 1u);
        const std::thread::id converting = *hookThreads.begin();
        EXPECT_NE(converting, MainThread);
        const std::set<std::thread::id> expected{inMain ? MainThread : converting};
        EXPECT_EQ(progressThreads, expected);
        EXPECT_GT(previews, 0);
        EXPECT_EQ(previewThreads, expected);
        for (const auto& r : TerminateRecords()) {
            EXPECT_NE(r.Thread, MainThread);
            EXPECT_NE(r.Thread, converting);
        }
        VCL->ClearTasks();
        ClearRecords();
    }
}

// The hook's flags go back to the run: Update decides whether the drawing reaches the output,
// StopHook detaches the handler, and a handler that raises leaves the frame and the run going.
TEST_F(FFmpegVCLEvents, CustomHookFlagsReachTheRun) {
    struct TCase {
        const char* Name;
        bool Update, StopHook, Raise;
        bool White; // the output's first picture is the drawn white
        bool CalledOnce;
    };
    for (const TCase& c : {TCase{"draw", true, false, false, true, false},
                           TCase{"no update", false, false, false, false, false},
                           TCase{"stop hook", true, true, false, true, true},
                           TCase{"raise", true, false, true, false, false}}) {
        SCOPED_TRACE(c.Name);
        const std::string out = Out.File(std::string(c.Name) + ".avi");
        ASSERT_EQ(VCL->AddTask(Input()), 0);
        ASSERT_TRUE(VCL->SetOutputFile(0, out, std::string("Hook=1\nvcodec=mpeg4\nqscale=2")))
            << VCL->LastErrMsg();
        std::atomic<int> calls{0};
        VCL->SetOnCustomHook([&](TCustomFFmpegVCL*, THookInfo* info) {
            ++calls;
            EXPECT_TRUE(info->Update);
            EXPECT_FALSE(info->StopHook);
            info->Bitmap->Fill(MakeColor(255, 255, 255));
            info->Update = c.Update;
            info->StopHook = c.StopHook;
            if (c.Raise) throw std::runtime_error("drawing failed");
        });
        VCL->Start(1);
        ASSERT_TRUE(WaitForFinal());
        EXPECT_TRUE(TerminateOf(0).Finished) << TerminateOf(0).ExceptionMsg;
        if (c.CalledOnce)
            EXPECT_EQ(calls, 1);
        else
            EXPECT_GT(calls, 20);
        if (c.Raise) {
            EXPECT_TRUE(Logged(llError, "Error occurs OnCustomHook: drawing failed"));
        }

        TAVProbe probe;
        ASSERT_TRUE(probe.LoadFile(out)) << probe.LastErrMsg();
        ASSERT_TRUE(probe.Decode());
        TBitmap picture;
        ASSERT_TRUE(probe.CopyToBitmap(picture));
        const TColor corner = picture.Pixel(2, 2); // the test picture's gradient is dark there
        EXPECT_EQ(ColorRed(corner) > 230 && ColorGreen(corner) > 230, c.White);
        VCL->ClearTasks();
        ClearRecords();
    }
}

TEST_F(FFmpegVCLEvents, PauseHoldsTheRunAndResumeLetsItFinish) {
    ASSERT_EQ(AddConvertTask("a.mpg"), 0);
    std::atomic<int> frames{0};
    VCL->SetOnCustomHook([&](TCustomFFmpegVCL* sender, THookInfo* info) {
        if (++frames == 3) sender->Pause(); // any thread may pause
        info->Update = false;
    });
    VCL->Start(1);
    ASSERT_TRUE(WaitUntil([&] { return frames >= 3; }));
    // Held at the next packet: give it time to show that nothing more happens.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int held = frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(frames, held);
    EXPECT_LT(held, 20);
    EXPECT_FALSE(FinalDelivered());

    VCL->Resume();
    ASSERT_TRUE(WaitForFinal());
    EXPECT_GT(frames, held);
    EXPECT_TRUE(TerminateOf(0).Finished);
}

TEST_F(FFmpegVCLEvents, StopReleasesAPausedRun) {
    ASSERT_EQ(AddConvertTask("a.mpg"), 0);
    std::atomic<int> frames{0};
    VCL->SetOnCustomHook([&](TCustomFFmpegVCL* sender, THookInfo* info) {
        if (++frames == 3) sender->Pause();
        info->Update = false;
    });
    // Progress is handed to the main thread: the waiting stop below has to serve it.
    VCL->SetOnProgress([](TCustomFFmpegVCL*, TProgressInfo*) {});
    VCL->SetProgressInterval(100);
    VCL->Start(1);
    ASSERT_TRUE(WaitUntil([&] { return frames >= 3; }));
    VCL->Stop(true);
    EXPECT_FALSE(VCL->Tasks(0)->Converting());
    ASSERT_TRUE(WaitForFinal());
    EXPECT_FALSE(TerminateOf(0).Finished);
    EXPECT_FALSE(TerminateOf(0).Exception);
}

TEST_F(FFmpegVCLEvents, ConversionThreadsRunAtTheChosenPriority) {
    struct TCase {
        TThreadPriority Priority;
        int Policy, Nice;
    };
    // An idle thread keeps the nice value it was started with: the test's own.
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    for (const TCase& c : {TCase{tpLowest, SCHED_OTHER, 19}, TCase{tpLower, SCHED_OTHER, 10},
                           TCase{tpNormal, SCHED_OTHER, 0}, TCase{tpIdle, SCHED_IDLE, ownNice}}) {
        SCOPED_TRACE(c.Priority);
        ASSERT_EQ(AddConvertTask("a.mpg"), 0);
        ASSERT_EQ(AddConvertTask("b.mpg"), 1);
        VCL->SetThreadPriority(c.Priority);
        std::mutex lock;
        std::set<std::pair<int, int>> seen; // policy, nice
        VCL->SetOnCustomHook([&](TCustomFFmpegVCL*, THookInfo* info) {
            const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            std::lock_guard l(lock);
            seen.insert({sched_getscheduler(0), nice});
            info->Update = false;
        });
        // One at a time: the second thread is started after the first has ended.
        VCL->Start(1);
        ASSERT_TRUE(WaitForFinal());
        EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{c.Policy, c.Nice}}));
        VCL->ClearTasks();
        ClearRecords();
    }
}

} // namespace
} // namespace lumavid::test

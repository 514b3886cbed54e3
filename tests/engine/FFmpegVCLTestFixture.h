#pragma once

// The engine component with its libraries bound, a queued main-thread dispatcher served by the
// test thread, a small clip shared by the suite, and recorders for the events of a run.

#include "engine/component/FFmpegVCL.h"
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/runtime/QueuedDispatcher.h"
#include "support/MediaFixtures.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lumavid::test {

// One delivered terminate notification and the thread it arrived on.
struct TTerminateRecord {
    TTerminateInfo Info;
    std::thread::id Thread;
};

// Holds each task of a run at its first packet until the test releases it (or the task is told
// to stop): replaces the tasks' pause gates, so it does not serialise tasks the way event
// handlers do.
class TTaskGates {
public:
    void Install(TFFmpeg* task, int index) {
        task->Converter().Events().PauseGate = [this, task, index] {
            std::unique_lock lock(FLock);
            FEntered.insert(index);
            FChanged.notify_all();
            while (!FReleased.count(index) && !task->Converter().Broken())
                FChanged.wait_for(lock, std::chrono::milliseconds(5));
        };
    }
    void Release(int index) {
        std::lock_guard lock(FLock);
        FReleased.insert(index);
        FChanged.notify_all();
    }
    std::set<int> Entered() {
        std::lock_guard lock(FLock);
        return FEntered;
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::set<int> FEntered;
    std::set<int> FReleased;
};

class FFmpegVCLTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(GlobalLoader().Load(ConverterLibraries)) << GlobalLoader().LastErrMsg();
        Clips = new TTempFolder;
        MakeMediaFile(Clips->File("in.mp4"));
    }
    static void TearDownTestSuite() {
        delete Clips;
        Clips = nullptr;
    }

    void SetUp() override {
        InstallMainThreadDispatcher(&Dispatcher);
        GlobalLogger().SetTriggerEventInMainThread(false);
        GlobalLogger().SetOnLog(
            [this](const void*, TThreadID, TLogLevel level, const std::string& text) {
                std::lock_guard lock(FLock);
                Logs.emplace_back(level, text);
            });
        VCL = std::make_unique<TFFmpegVCL>();
        VCL->SetOnTerminate([this](TCustomFFmpegVCL*, const TTerminateInfo& info) {
            std::lock_guard lock(FLock);
            Terminates.push_back({info, std::this_thread::get_id()});
        });
    }

    void TearDown() override {
        // Destroying the component may still serve hand-overs: keep the dispatcher until then.
        VCL.reset();
        GlobalLogger().SetOnLog(nullptr);
        GlobalLogger().SetTriggerEventInMainThread(true);
        InstallMainThreadDispatcher(nullptr);
    }

    static std::string Input() { return Clips->File("in.mp4"); }

    void ClearRecords() {
        std::lock_guard lock(FLock);
        Terminates.clear();
    }

    // A task converting the shared clip into Out/name; its index.
    int AddConvertTask(const std::string& name) {
        const int index = VCL->AddTask(Input());
        EXPECT_GE(index, 0) << VCL->LastErrMsg();
        if (index >= 0) {
            TOutputOptions options;
            options.CustomHook = true;
            EXPECT_TRUE(VCL->SetOutputFile(index, Out.File(name), &options)) << VCL->LastErrMsg();
        }
        return index;
    }

    // Serves the main thread until pred holds; false after a generous time-out.
    bool WaitUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Dispatcher.WaitForMessages(std::chrono::milliseconds(5));
            Dispatcher.ProcessPendingMessages();
        }
        return true;
    }

    bool FinalDelivered() {
        std::lock_guard lock(FLock);
        for (const auto& r : Terminates)
            if (r.Info.TaskIndex == -1) return true;
        return false;
    }
    bool WaitForFinal() {
        return WaitUntil([this] { return FinalDelivered(); });
    }

    std::vector<TTerminateRecord> TerminateRecords() {
        std::lock_guard lock(FLock);
        return Terminates;
    }
    // The notification of task index (the first one when there are several).
    TTerminateInfo TerminateOf(int index) {
        std::lock_guard lock(FLock);
        for (const auto& r : Terminates)
            if (r.Info.TaskIndex == index) return r.Info;
        ADD_FAILURE() << "no notification of task " << index;
        return {};
    }
    bool Logged(TLogLevel level, const std::string& text) {
        std::lock_guard lock(FLock);
        for (const auto& [l, t] : Logs)
            if (l == level && t == text) return true;
        return false;
    }

    static inline TTempFolder* Clips = nullptr;
    const std::thread::id MainThread = std::this_thread::get_id();
    TQueuedDispatcher Dispatcher; // the test thread is the main thread
    TTempFolder Out;
    std::unique_ptr<TFFmpegVCL> VCL;
    std::vector<TTerminateRecord> Terminates;
    std::vector<std::pair<TLogLevel, std::string>> Logs;
    std::mutex FLock;
};

} // namespace lumavid::test

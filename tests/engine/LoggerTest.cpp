/*
 * Feeds messages to the global logger, both through its own Log and through the av_log of the
 * FFmpeg libraries, and compares what arrives at the OnLog callback. The fixture collects events
 * in a list guarded by a mutex, since the callback runs in whichever thread logged. The tests
 * cover level mapping and filtering, the joining of partial library messages into lines, and the
 * separation of threads. The last one replaces the collecting callback and sends the event through
 * a dispatcher to the main thread. Logger settings are process-wide, so TearDown puts them back.
 */
#include "engine/runtime/EntryPoints.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/runtime/QueuedDispatcher.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace lumavid {
namespace {

using namespace std::chrono_literals;

// Msg is a copy of the callback's text, so it can be compared after the callback has returned.
struct TEvent {
    TThreadID Thread;
    TLogLevel Level;
    std::string Msg;
};

// Collects the logger's events, delivered directly in the logging thread.
class LoggerEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GlobalLoader().Load(avUtil)) << GlobalLoader().LastErrMsg();
        // With direct delivery an event is already in the list when the logging call returns, so
        // tests can check it without a dispatcher.
        Logger.SetTriggerEventInMainThread(false);
        Logger.SetLogLevel(llInfo);
        Logger.SetOnLog(
            [this](const void*, TThreadID thread, TLogLevel level, const std::string& msg) {
                std::lock_guard lock(Lock);
                Events.push_back({thread, level, msg});
            });
    }
    // The callback captures this, so it must be removed before the fixture is destroyed.
    void TearDown() override {
        Logger.SetOnLog(nullptr);
        Logger.SetTriggerEventInMainThread(true);
        Logger.SetLogLevel(llInfo);
    }
    std::vector<std::string> Messages() {
        std::lock_guard lock(Lock);
        std::vector<std::string> result;
        for (const TEvent& e : Events)
            result.push_back(e.Msg);
        return result;
    }

    TFFLogger& Logger = GlobalLogger();
    std::mutex Lock;
    std::vector<TEvent> Events;
};

TEST(LoggerLevels, MapBothWays) {
    EXPECT_EQ(LogLevelToAV(llQuiet), AV_LOG_QUIET);
    EXPECT_EQ(LogLevelToAV(llWarning), AV_LOG_WARNING);
    EXPECT_EQ(LogLevelToAV(llDebug), AV_LOG_DEBUG);
    // Levels between two named ones count as the lower of the two: 47 lies between 40 (verbose)
    // and 48 (debug) and gives llVerbose. The exception is -1, which already counts as panic
    // although it lies below 0; values beyond debug stay llDebug.
    const std::pair<int, TLogLevel> back[] = {{-100, llQuiet}, {-8, llQuiet}, {-1, llPanic},
                                              {0, llPanic},    {20, llError}, {47, llVerbose},
                                              {48, llDebug},   {56, llDebug}};
    for (const auto& [avLevel, level] : back)
        EXPECT_EQ(AVToLogLevel(avLevel), level) << avLevel;
}

TEST_F(LoggerEvents, OptLogLevelTakesNamesAndNumbers) {
    const std::pair<const char*, TLogLevel> cases[] = {{"Warning", llWarning}, {"QUIET", llQuiet},
                                                       {"debug", llDebug},     {"20", llError},
                                                       {"-8", llQuiet},        {"32", llInfo}};
    for (const auto& [text, level] : cases) {
        Logger.OptLogLevel(text);
        EXPECT_EQ(Logger.LogLevel(), level) << text;
    }
    // The last case above, "32", left the level at llInfo.
    EXPECT_EQ(FF.av_log_get_level(), AV_LOG_INFO) << "the libraries follow LogLevel";
    // "12x" starts with digits, so this also shows that the whole text has to be a number.
    for (const char* bad : {"loud", "", "12x"})
        EXPECT_THROW(Logger.OptLogLevel(bad), FFmpegException) << bad;
}

// A message passes when it is no more detailed than the current level. llVerbose is the exception:
// it passes at llWarning although the less detailed llInfo is dropped. llQuiet drops both messages
// tried against it, llVerbose included.
TEST_F(LoggerEvents, LogAppliesTheLevelRule) {
    struct TCase {
        TLogLevel Current, Message;
        bool Delivered;
    };
    const TCase cases[] = {{llWarning, llError, true},  {llWarning, llWarning, true},
                           {llWarning, llInfo, false},  {llWarning, llVerbose, true},
                           {llQuiet, llVerbose, false}, {llQuiet, llPanic, false},
                           {llDebug, llDebug, true}};
    for (const TCase& c : cases) {
        Events.clear();
        Logger.SetLogLevel(c.Current);
        Logger.Log(this, c.Message, std::string("message"));
        EXPECT_EQ(Events.size(), c.Delivered ? 1u : 0u) << c.Current << "/" << c.Message;
    }
    Events.clear();
    Logger.SetLogLevel(llInfo);
    Logger.Log(this, llError, "%d of %s", 3, "files");
    ASSERT_EQ(Messages(), std::vector<std::string>{"3 of files"});
    EXPECT_EQ(Events[0].Thread, CurrentThreadID());
}

TEST_F(LoggerEvents, LibraryTextIsJoinedUntilALineFeed) {
    // A piece without a line feed is held back. The next call completes "abcdef" and adds a second
    // full line, so one call yields two events.
    FF.av_log(nullptr, AV_LOG_ERROR, "abc");
    EXPECT_TRUE(Messages().empty());
    FF.av_log(nullptr, AV_LOG_ERROR, "def\nghi\n");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"abcdef", "ghi"}));
    EXPECT_EQ(Events[0].Level, llError);
}

TEST_F(LoggerEvents, ContextPrefixOnlyStartsALine) {
    static const AVClass fakeClass = [] {
        AVClass c{};
        c.class_name = "fake";
        c.item_name = [](void*) { return "fake"; };
        c.version = LIBAVUTIL_VERSION_INT;
        return c;
    }();
    // av_log expects a context whose first member is a pointer to an AVClass, so Class has to stay
    // first.
    struct {
        const AVClass* Class = &fakeClass;
    } context;
    FF.av_log(&context, AV_LOG_WARNING, "abc");
    FF.av_log(&context, AV_LOG_WARNING, "def %d\n", 7);
    // The prefix contains the address of context, so the expected text can only be built at run
    // time.
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "[fake @ %p]", static_cast<void*>(&context));
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(prefix) + "abcdef 7"});
}

TEST_F(LoggerEvents, LinesOfDifferentThreadsStayApart) {
    // This half line stays pending while the other thread logs a full one. The join makes the
    // order certain: "xyz" is complete first, then "abcdef".
    FF.av_log(nullptr, AV_LOG_ERROR, "abc");
    TThreadID other = 0;
    std::thread([&] {
        FF.av_log(nullptr, AV_LOG_ERROR, "xyz\n");
        other = CurrentThreadID();
    }).join();
    FF.av_log(nullptr, AV_LOG_ERROR, "def\n");
    ASSERT_EQ(Messages(), (std::vector<std::string>{"xyz", "abcdef"}));
    EXPECT_EQ(Events[0].Thread, other);
    EXPECT_EQ(Events[1].Thread, CurrentThreadID());
}

TEST_F(LoggerEvents, LibraryMessagesAboveTheThresholdAreDropped) {
    Logger.SetLogLevel(llError);
    FF.av_log(nullptr, AV_LOG_INFO, "hidden\n");
    FF.av_log(nullptr, AV_LOG_ERROR, "shown\n");
    EXPECT_EQ(Messages(), std::vector<std::string>{"shown"});
}

TEST_F(LoggerEvents, OverlongLibraryMessageIsCutAndEndsItsLine) {
    const std::string longText(3 * LogBufferSize, 'a');
    // The text exceeds the buffer, so its line feed is lost with the tail. The cut message must
    // still end its line, or "next" would be glued to it.
    FF.av_log(nullptr, AV_LOG_ERROR, "%s\n", longText.c_str());
    FF.av_log(nullptr, AV_LOG_ERROR, "next\n");
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::string(LogBufferSize - 2, 'a'));
    EXPECT_EQ(messages[1], "next");
}

TEST_F(LoggerEvents, EventRunsOnTheMainThreadWhileTheWorkerWaits) {
    TQueuedDispatcher dispatcher;
    InstallMainThreadDispatcher(&dispatcher);
    Logger.SetTriggerEventInMainThread(true);
    std::atomic<bool> onMain{false}, done{false};
    Logger.SetOnLog([&](const void*, TThreadID, TLogLevel, const std::string&) {
        onMain = dispatcher.IsMainThread();
    });
    // av_log must be called from a second thread here, because a call from the main thread would
    // not show that the event changes threads.
    std::thread worker([&] {
        FF.av_log(nullptr, AV_LOG_ERROR, "from a worker\n");
        done = true;
    });
    // The main thread has to process messages before it joins: the worker waits inside av_log
    // until the event has run here, so joining first would hang. The 5 ms limit lets the loop
    // notice done even when no message arrives.
    while (!done) {
        dispatcher.WaitForMessages(5ms);
        dispatcher.ProcessPendingMessages();
    }
    worker.join();
    // The dispatcher is a local object, so it is uninstalled before it goes out of scope.
    InstallMainThreadDispatcher(nullptr);
    EXPECT_TRUE(onMain);
}

} // namespace
} // namespace lumavid

/*
 * Sends calls through a TQueuedDispatcher, with the test's own thread as the main thread. A worker
 * stays blocked in RunInMainThread until its call has been served, so the main thread must serve
 * before it joins. The tests cover serving by an explicit loop, by destroying the dispatcher and
 * by waiting for the codec lock.
 */
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/QueuedDispatcher.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumavid {
namespace {

using namespace std::chrono_literals;

// Serves hand-overs on the calling (main) thread until every worker has finished.
void ServeUntilJoined(TQueuedDispatcher& dispatcher, std::vector<std::thread>& workers,
                      std::atomic<int>& finished) {
    // Joining earlier would dead-lock with a worker still waiting for its call. Each worker must
    // raise the counter as its last step, or this loop never ends.
    while (finished < static_cast<int>(workers.size())) {
        // The timeout lets the loop look at the counter again when the last worker ends without
        // queuing anything more.
        dispatcher.WaitForMessages(5ms);
        dispatcher.ProcessPendingMessages();
    }
    for (std::thread& worker : workers)
        worker.join();
}

TEST(DispatcherQueued, RunsAtOnceOnTheMainThread) {
    TQueuedDispatcher dispatcher;
    bool ran = false;
    dispatcher.RunInMainThread([&] { ran = dispatcher.IsMainThread(); });
    EXPECT_TRUE(ran);
}

TEST(DispatcherQueued, WorkersBlockUntilTheMainThreadRunsTheirCalls) {
    TQueuedDispatcher dispatcher;
    const auto mainId = std::this_thread::get_id();
    std::atomic<int> finished{0};
    int calls = 0; // touched by the main thread only
    std::atomic<int> offMain{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            EXPECT_FALSE(dispatcher.IsMainThread());
            for (int i = 0; i < 50; ++i) {
                int seen = -1;
                dispatcher.RunInMainThread([&] {
                    offMain += std::this_thread::get_id() != mainId;
                    // Writes to a local of the blocked worker, which is valid only because
                    // RunInMainThread does not return before the call has run.
                    seen = ++calls;
                });
                EXPECT_GT(seen, 0) << "the call has run before RunInMainThread returns";
            }
            ++finished;
        });
    }
    ServeUntilJoined(dispatcher, workers, finished);
    // 4 workers times 50 calls.
    EXPECT_EQ(calls, 200);
    EXPECT_EQ(offMain, 0);
}

TEST(DispatcherQueued, ExceptionsStayOnTheMainThread) {
    TQueuedDispatcher dispatcher;
    std::atomic<int> finished{0};
    std::atomic<bool> returned{false};
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        dispatcher.RunInMainThread([] { throw std::runtime_error("handler failed"); });
        // Reached only if the exception does not come back to the worker, where it would leave the
        // thread function and terminate the process.
        returned = true;
        ++finished;
    });
    ServeUntilJoined(dispatcher, workers, finished);
    EXPECT_TRUE(returned);
    EXPECT_NO_THROW(dispatcher.RunInMainThread([] { throw std::runtime_error("direct"); }));
}

TEST(DispatcherQueued, DestructionServesQueuedCalls) {
    // The optional lets the test destroy the dispatcher while the worker is still blocked in it.
    std::optional<TQueuedDispatcher> dispatcher(std::in_place);
    std::atomic<bool> ran{false};
    std::thread worker([&] { dispatcher->RunInMainThread([&] { ran = true; }); });
    // Waits until the call is queued but does not process it, so it is left for the destructor.
    while (!dispatcher->WaitForMessages(5ms)) {
    }
    dispatcher.reset();
    worker.join();
    EXPECT_TRUE(ran);
}

// A worker that holds the codec lock and hands a call to the main thread must not dead-lock a
// main thread that waits for the same lock.
TEST(DispatcherQueued, WaitingForTheCodecLockServesHandOvers) {
    TQueuedDispatcher dispatcher;
    InstallMainThreadDispatcher(&dispatcher);
    std::atomic<bool> locked{false}, served{false};
    std::thread worker([&] {
        TCodecLockGuard lock;
        locked = true;
        dispatcher.RunInMainThread([&] { served = true; });
    });
    // The worker must own the lock first; otherwise the main thread could take it at once and
    // served would still be false.
    while (!locked)
        std::this_thread::yield();
    {
        // Obtained only after the worker lets go, which it does once its call has been served
        // during this wait.
        TCodecLockGuard lock;
        EXPECT_TRUE(served);
    }
    worker.join();
    // Uninstalled before the local dispatcher goes out of scope, so no pointer to it is left
    // behind.
    InstallMainThreadDispatcher(nullptr);
}

} // namespace
} // namespace lumavid

// The player's one queue type: bounds, order, flushing and aborting with waiters.

#include "preview/pipeline/BoundedQueue.h"

#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace lumavid {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, KeepsOrderAndCountsBytes) {
    TBoundedQueue<int> q;
    EXPECT_TRUE(q.Put(1, 100));
    EXPECT_TRUE(q.Put(2, 50));
    EXPECT_EQ(q.Count(), 2u);
    EXPECT_EQ(q.Bytes(), 150);
    int v = 0;
    EXPECT_EQ(q.Get(v, false), TQueueGet::Item);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(q.Bytes(), 50);
    EXPECT_EQ(q.Get(v, false), TQueueGet::Item);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(q.Get(v, false), TQueueGet::Empty);
    EXPECT_EQ(q.GetUntil(v, std::chrono::steady_clock::now() + 5ms), TQueueGet::Empty);
}

// A full queue (by count or by bytes) holds the writer until a reader makes room; an empty queue
// takes one item of any size.
TEST(BoundedQueue, FullQueueHoldsThePutUntilRoomIsMade) {
    for (auto [items, bytes] : {std::pair<std::size_t, std::int64_t>{1, 1000}, {10, 100}}) {
        TBoundedQueue<int> q(items, bytes);
        EXPECT_TRUE(q.Put(1, 500));
        auto put = std::async(std::launch::async, [&] { return q.Put(2, 10); });
        EXPECT_EQ(put.wait_for(30ms), std::future_status::timeout);
        int v = 0;
        EXPECT_EQ(q.Get(v, true), TQueueGet::Item);
        EXPECT_TRUE(put.get());
        EXPECT_EQ(q.Get(v, true), TQueueGet::Item);
        EXPECT_EQ(v, 2);
    }
}

TEST(BoundedQueue, AbortWakesBlockedReadersAndWriters) {
    TBoundedQueue<int> full(1);
    full.Put(1);
    TBoundedQueue<int> empty;
    auto put = std::async(std::launch::async, [&] { return full.Put(2); });
    auto get = std::async(std::launch::async, [&] {
        int v;
        return empty.Get(v, true);
    });
    std::this_thread::sleep_for(10ms);
    full.Abort();
    empty.Abort();
    EXPECT_FALSE(put.get());
    EXPECT_EQ(get.get(), TQueueGet::Aborted);
    int v;
    EXPECT_EQ(full.Get(v, false), TQueueGet::Aborted);
    EXPECT_FALSE(empty.Put(3));
}

// Reset leaves exactly the marker, ahead of later items; the dropped items are destroyed.
TEST(BoundedQueue, ResetDropsEverythingAndQueuesTheMarkerFirst) {
    TBoundedQueue<std::unique_ptr<int>> q;
    auto watched = std::make_shared<int>(0);
    std::weak_ptr<int> alive = watched;
    TBoundedQueue<std::shared_ptr<int>> shared;
    shared.Put(std::move(watched), 10);
    shared.Reset(std::make_shared<int>(7));
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(shared.Bytes(), 0);
    shared.Put(std::make_shared<int>(8));
    std::shared_ptr<int> v;
    shared.Get(v, false);
    EXPECT_EQ(*v, 7);
    shared.Get(v, false);
    EXPECT_EQ(*v, 8);
}

} // namespace
} // namespace lumavid

#pragma once

// The player's one queue type: a FIFO bounded by an item count and by a byte total, with an abort
// state that wakes every waiter. The packet queues (audio, video, subtitles), the picture queue
// (one slot) and the decoded-subtitle queue (four slots) are all of this type. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <utility>

namespace lumavid {

// The outcome of taking an item.
enum class TQueueGet { Item, Empty, Aborted };

template <class T> class TBoundedQueue {
public:
    static constexpr std::size_t NoItemLimit = std::numeric_limits<std::size_t>::max();
    static constexpr std::int64_t NoByteLimit = std::numeric_limits<std::int64_t>::max();

    explicit TBoundedQueue(std::size_t maxItems = NoItemLimit, std::int64_t maxBytes = NoByteLimit)
        : FMaxItems(maxItems), FMaxBytes(maxBytes) {}
    TBoundedQueue(const TBoundedQueue&) = delete;
    TBoundedQueue& operator=(const TBoundedQueue&) = delete;

    // Appends item, counting bytes for it. Waits while the queue is full (an empty queue always
    // takes one item, whatever its size). False, with item dropped, once the queue is aborted.
    bool Put(T item, std::int64_t bytes = 0) {
        std::unique_lock lock(FLock);
        FNotFull.wait(lock, [&] { return FAborted || !FullLocked(); });
        if (FAborted) return false;
        FItems.emplace_back(std::move(item), bytes);
        FBytes += bytes;
        FNotEmpty.notify_one();
        return true;
    }

    // Takes the oldest item. With block set it waits while the queue is empty and not aborted.
    TQueueGet Get(T& out, bool block) {
        std::unique_lock lock(FLock);
        if (block) FNotEmpty.wait(lock, [&] { return FAborted || !FItems.empty(); });
        return TakeLocked(out);
    }

    // Like a blocking Get that gives up (Empty) at deadline.
    template <class Clock, class Duration>
    TQueueGet GetUntil(T& out, const std::chrono::time_point<Clock, Duration>& deadline) {
        std::unique_lock lock(FLock);
        FNotEmpty.wait_until(lock, deadline, [&] { return FAborted || !FItems.empty(); });
        return TakeLocked(out);
    }

    // Drops every item (their destructors free them) and wakes a waiting Put.
    void Flush() {
        std::deque<std::pair<T, std::int64_t>> dropped;
        {
            std::lock_guard lock(FLock);
            dropped.swap(FItems);
            FBytes = 0;
        }
        FNotFull.notify_all();
    }

    // Flushes, then appends item ahead of anything put afterwards, in one step (no item put by
    // another thread can slip in between).
    void Reset(T item) {
        std::deque<std::pair<T, std::int64_t>> dropped;
        {
            std::lock_guard lock(FLock);
            dropped.swap(FItems);
            FBytes = 0;
            if (!FAborted) FItems.emplace_back(std::move(item), 0);
        }
        FNotFull.notify_all();
        FNotEmpty.notify_all();
    }

    // From now on Put fails and Get answers Aborted; every waiter returns.
    void Abort() {
        {
            std::lock_guard lock(FLock);
            FAborted = true;
        }
        FNotEmpty.notify_all();
        FNotFull.notify_all();
    }

    bool Aborted() const {
        std::lock_guard lock(FLock);
        return FAborted;
    }
    std::size_t Count() const {
        std::lock_guard lock(FLock);
        return FItems.size();
    }
    std::int64_t Bytes() const {
        std::lock_guard lock(FLock);
        return FBytes;
    }

private:
    bool FullLocked() const {
        return !FItems.empty() && (FItems.size() >= FMaxItems || FBytes >= FMaxBytes);
    }

    TQueueGet TakeLocked(T& out) {
        if (FAborted) return TQueueGet::Aborted;
        if (FItems.empty()) return TQueueGet::Empty;
        out = std::move(FItems.front().first);
        FBytes -= FItems.front().second;
        FItems.pop_front();
        FNotFull.notify_one();
        return TQueueGet::Item;
    }

    const std::size_t FMaxItems;
    const std::int64_t FMaxBytes;
    mutable std::mutex FLock;
    std::condition_variable FNotEmpty;
    std::condition_variable FNotFull;
    std::deque<std::pair<T, std::int64_t>> FItems;
    std::int64_t FBytes = 0;
    bool FAborted = false;
};

} // namespace lumavid

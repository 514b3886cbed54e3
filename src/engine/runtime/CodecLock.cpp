/*
 * Provides one shared mutex, which a worker waits for by blocking and the main thread by polling.
 */
#include "engine/runtime/CodecLock.h"

#include "engine/runtime/MainThread.h"

#include <chrono>
#include <thread>

namespace lumavid {

std::mutex& CodecLock() {
    static std::mutex lock;
    return lock;
}

TCodecLockGuard::TCodecLockGuard() {
    std::mutex& lock = CodecLock();
    if (!IsMainThread()) {
        lock.lock();
        return;
    }
    // Sleeping between tries keeps the wait from spinning.
    while (!lock.try_lock()) {
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace lumavid

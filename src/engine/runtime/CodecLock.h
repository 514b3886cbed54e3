#pragma once

#include <mutex>

namespace lumavid {

// The process-wide codec lock: held around every codec open and close and every stream-information
// probe (avcodec_open2, avcodec_free_context of an opened codec, avformat_find_stream_info), and
// around nothing else.
std::mutex& CodecLock();

// Holds the codec lock for its lifetime. On the main thread the wait keeps serving hand-overs to
// the main thread (ProcessPendingMessages), so a worker that holds the lock while it logs to the
// main thread cannot dead-lock the program.
class TCodecLockGuard {
public:
    TCodecLockGuard();
    ~TCodecLockGuard() { CodecLock().unlock(); }
    TCodecLockGuard(const TCodecLockGuard&) = delete;
    TCodecLockGuard& operator=(const TCodecLockGuard&) = delete;
};

} // namespace lumavid

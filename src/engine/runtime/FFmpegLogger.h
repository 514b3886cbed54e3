#pragma once

// The process-wide engine logger: receives the media libraries' log output (through the callback
// installed by InstallAVLogCallback) and the engine's own messages, and hands both to one event.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace lumavid {

enum TLogLevel : int { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };

// The libraries' numeric level of a TLogLevel: position * 8 - 8 (-8, 0, 8, ... 48).
int LogLevelToAV(TLogLevel level);
// Back from a library level: level / 8 + 1 (truncating), limited to llQuiet..llDebug.
TLogLevel AVToLogLevel(int avLevel);

// The kernel's id of a thread (what system tools show).
using TThreadID = std::uint32_t;
TThreadID CurrentThreadID();

// Library messages are formatted into a buffer of this size (with the "[name @ address]" prefix);
// longer text is cut.
inline constexpr int LogBufferSize = 2048;

// While alive, keeps the last error line (without its "[name @ address]" prefix) that the
// libraries log on the thread that made it, whatever the log level: the reason a library call
// gives for its failure, for the message the user sees. Captures nest; the innermost one takes
// the lines.
class TLibraryErrorCapture {
public:
    TLibraryErrorCapture();
    ~TLibraryErrorCapture();
    TLibraryErrorCapture(const TLibraryErrorCapture&) = delete;
    TLibraryErrorCapture& operator=(const TLibraryErrorCapture&) = delete;

    const std::string& LastError() const { return FText; }
    void Take(std::string text) { FText = std::move(text); }

private:
    std::string FText;
    TLibraryErrorCapture* FOuter;
};

using TLogEvent = std::function<void(const void* Sender, TThreadID AThreadID, TLogLevel ALogLevel,
                                     const std::string& ALogMsg)>;

class TFFLogger {
public:
    ~TFFLogger();
    TFFLogger(const TFFLogger&) = delete;
    TFFLogger& operator=(const TFFLogger&) = delete;

    // Delivers the message to OnLog when ALogLevel <= LogLevel, or when ALogLevel is llVerbose and
    // LogLevel is not llQuiet; otherwise nothing happens.
    void Log(const void* Sender, TLogLevel ALogLevel, const std::string& ALogMsg);
    // The same with the message formatted first (only when it passes the test). Text that is not
    // a format belongs in the std::string form.
    void Log(const void* Sender, TLogLevel ALogLevel, const char* AFormat, ...)
        __attribute__((format(printf, 4, 5)));

    // Sets LogLevel from a level name (quiet ... debug, any case) or an integer library level;
    // raises FFmpegException for other text.
    void OptLogLevel(const std::string& arg);

    TLogLevel LogLevel() const { return FLogLevel; }
    // Also sets the libraries' level when av_log_set_level is bound.
    void SetLogLevel(TLogLevel value);

    // Default true: the event runs on the main thread (RunInMainThread; the logging thread waits).
    bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
    void SetTriggerEventInMainThread(bool value) { FTriggerEventInMainThread = value; }

    void SetOnLog(TLogEvent handler);

    // Installs the libraries' log callback and applies LogLevel. Requires avUtil to be bound.
    void InstallAVLogCallback();

    // A complete line of library output: delivered to OnLog without a further level test.
    void LogFromLibrary(TThreadID AThreadID, int AVLevel, const std::string& text);

private:
    TFFLogger();
    friend TFFLogger& GlobalLogger();

    void TriggerEvent(const void* Sender, TThreadID AThreadID, TLogLevel ALogLevel,
                      const std::string& ALogMsg);
    void ApplyLibraryLevel();

    std::atomic<TLogLevel> FLogLevel;
    std::atomic<bool> FTriggerEventInMainThread{true};
    std::mutex FEventLock; // guards FOnLog
    TLogEvent FOnLog;
};

// The one logger of the process, created on first use.
TFFLogger& GlobalLogger();

} // namespace lumavid

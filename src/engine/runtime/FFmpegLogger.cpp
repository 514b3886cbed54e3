#include "engine/runtime/FFmpegLogger.h"

#include "engine/runtime/EntryPoints.h"
#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/MainThread.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace lumavid {

namespace {

// The engine's copy of the libraries' log threshold; messages above it are dropped by the callback.
std::atomic<int> gLibraryThreshold{AV_LOG_INFO};

// Pending text of library output per thread, until a line feed completes it. A thread's entry is
// removed once its text is delivered, so the list holds only threads with a partial line.
class TLogList {
public:
    bool PendingEmpty(TThreadID thread) {
        std::lock_guard lock(FLock);
        return FItems.find(thread) == FItems.end();
    }

    // Appends text and takes out every complete line (line feeds dropped).
    std::vector<std::string> Append(TThreadID thread, const char* text) {
        std::vector<std::string> lines;
        std::lock_guard lock(FLock);
        std::string& pending = FItems[thread];
        pending += text;
        for (std::size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
            lines.push_back(pending.substr(0, lf));
            pending.erase(0, lf + 1);
        }
        if (pending.empty()) FItems.erase(thread);
        return lines;
    }

private:
    std::mutex FLock;
    std::unordered_map<TThreadID, std::string> FItems;
};

thread_local TLibraryErrorCapture* gErrorCapture = nullptr;

// Hands an error message to the thread's capture, without trailing line feeds or spaces.
void CaptureError(const char* fmt, va_list vl) {
    std::array<char, LogBufferSize> text{};
    std::vsnprintf(text.data(), text.size(), fmt, vl);
    std::string line(text.data());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (!line.empty()) gErrorCapture->Take(std::move(line));
}

TLogList& LogList() {
    static TLogList list;
    return list;
}

// Formats one library message into buf (LogBufferSize bytes, zero-filled by the caller): the
// context prefix when a context is given and the thread has no pending text, then the message.
// A cut message keeps its closing line feed so that the next message starts a line of its own.
void FormatLibraryMessage(char* buf, void* avcl, bool withPrefix, const char* fmt, va_list vl) {
    int used = 0;
    if (avcl != nullptr && withPrefix) {
        const AVClass* avc = *static_cast<AVClass**>(avcl);
        if (avc != nullptr) {
            const char* name = avc->item_name != nullptr ? avc->item_name(avcl) : avc->class_name;
            used = std::snprintf(buf, LogBufferSize, "[%s @ %p]", name, avcl);
            used = std::clamp(used, 0, LogBufferSize - 1);
        }
    }
    const int room = LogBufferSize - used;
    const int wanted = std::vsnprintf(buf + used, room, fmt, vl);
    const std::size_t fmtLength = std::strlen(fmt);
    if (wanted >= room && fmtLength > 0 && fmt[fmtLength - 1] == '\n')
        buf[LogBufferSize - 2] = '\n';
}

void AVLogCallback(void* avcl, int level, const char* fmt, va_list vl) {
    try {
        if (fmt == nullptr) return;
        if (level <= AV_LOG_ERROR && gErrorCapture != nullptr) {
            va_list copy;
            va_copy(copy, vl);
            CaptureError(fmt, copy);
            va_end(copy);
        }
        if (level > gLibraryThreshold) return;
        const TThreadID thread = CurrentThreadID();
        std::array<char, LogBufferSize> buf{};
        FormatLibraryMessage(buf.data(), avcl, LogList().PendingEmpty(thread), fmt, vl);
        for (const std::string& line : LogList().Append(thread, buf.data()))
            GlobalLogger().LogFromLibrary(thread, level, line);
    } catch (...) {
        // Nothing may leave a C callback; a message that cannot be delivered is lost.
    }
}

struct TLevelName {
    const char* Name;
    int AVLevel;
};
constexpr std::array<TLevelName, 8> LevelNames{{{"quiet", AV_LOG_QUIET},
                                                {"panic", AV_LOG_PANIC},
                                                {"fatal", AV_LOG_FATAL},
                                                {"error", AV_LOG_ERROR},
                                                {"warning", AV_LOG_WARNING},
                                                {"info", AV_LOG_INFO},
                                                {"verbose", AV_LOG_VERBOSE},
                                                {"debug", AV_LOG_DEBUG}}};

} // namespace

TLibraryErrorCapture::TLibraryErrorCapture() : FOuter(gErrorCapture) {
    gErrorCapture = this;
}

TLibraryErrorCapture::~TLibraryErrorCapture() {
    gErrorCapture = FOuter;
}

int LogLevelToAV(TLogLevel level) {
    return static_cast<int>(level) * 8 - 8;
}

TLogLevel AVToLogLevel(int avLevel) {
    return static_cast<TLogLevel>(std::clamp(avLevel / 8 + 1, int{llQuiet}, int{llDebug}));
}

TThreadID CurrentThreadID() {
    static thread_local const TThreadID id = static_cast<TThreadID>(gettid()); // one system call
    return id;
}

TFFLogger::TFFLogger() : FLogLevel(AVToLogLevel(gLibraryThreshold)) {}

TFFLogger::~TFFLogger() {
    if (FF.av_log_set_callback != nullptr && FF.av_log_default_callback != nullptr)
        FF.av_log_set_callback(FF.av_log_default_callback);
}

void TFFLogger::Log(const void* Sender, TLogLevel ALogLevel, const std::string& ALogMsg) {
    const TLogLevel current = FLogLevel;
    if (ALogLevel <= current || (ALogLevel == llVerbose && current != llQuiet))
        TriggerEvent(Sender, CurrentThreadID(), ALogLevel, ALogMsg);
}

void TFFLogger::Log(const void* Sender, TLogLevel ALogLevel, const char* AFormat, ...) {
    const TLogLevel current = FLogLevel;
    if (!(ALogLevel <= current || (ALogLevel == llVerbose && current != llQuiet))) return;
    va_list args;
    va_start(args, AFormat);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, AFormat, copy);
    va_end(copy);
    std::string text(std::max(length, 0), '\0');
    std::vsnprintf(text.data(), text.size() + 1, AFormat, args);
    va_end(args);
    TriggerEvent(Sender, CurrentThreadID(), ALogLevel, text);
}

void TFFLogger::OptLogLevel(const std::string& arg) {
    for (const TLevelName& level : LevelNames) {
        if (strcasecmp(arg.c_str(), level.Name) == 0) {
            SetLogLevel(AVToLogLevel(level.AVLevel));
            return;
        }
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(arg.c_str(), &end, 10);
    if (arg.empty() || *end != '\0' || errno == ERANGE)
        throw FFmpegException("Invalid loglevel \"" + arg +
                              "\". Possible levels are numbers or: quiet, panic, fatal, error, "
                              "warning, info, verbose, debug");
    SetLogLevel(AVToLogLevel(static_cast<int>(std::clamp(value, -1000L, 1000L))));
}

void TFFLogger::SetLogLevel(TLogLevel value) {
    if (FLogLevel.exchange(value) != value && FF.av_log_set_level != nullptr) ApplyLibraryLevel();
}

void TFFLogger::SetOnLog(TLogEvent handler) {
    std::lock_guard lock(FEventLock);
    FOnLog = std::move(handler);
}

void TFFLogger::InstallAVLogCallback() {
    assert(FF.av_log_set_callback != nullptr && FF.av_log_set_level != nullptr);
    FF.av_log_set_callback(AVLogCallback);
    ApplyLibraryLevel();
}

void TFFLogger::LogFromLibrary(TThreadID AThreadID, int AVLevel, const std::string& text) {
    TriggerEvent(this, AThreadID, AVToLogLevel(AVLevel), text);
}

void TFFLogger::ApplyLibraryLevel() {
    gLibraryThreshold = LogLevelToAV(FLogLevel);
    FF.av_log_set_level(gLibraryThreshold);
}

// Each delivery works on its own copy of the record and the handler, so threads logging at the
// same time never share one.
void TFFLogger::TriggerEvent(const void* Sender, TThreadID AThreadID, TLogLevel ALogLevel,
                             const std::string& ALogMsg) {
    TLogEvent handler;
    {
        std::lock_guard lock(FEventLock);
        handler = FOnLog;
    }
    if (!handler) return;
    if (FTriggerEventInMainThread)
        RunInMainThread([&] { handler(Sender, AThreadID, ALogLevel, ALogMsg); });
    else
        handler(Sender, AThreadID, ALogLevel, ALogMsg);
}

TFFLogger& GlobalLogger() {
    static TFFLogger logger;
    return logger;
}

} // namespace lumavid

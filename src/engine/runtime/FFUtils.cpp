/*
 * Turns numbers and error codes into text and classifies format names. The size and time functions
 * pick units or split fields with plain arithmetic, then leave the text to FormatStr, which
 * measures before it writes.
 */
#include "engine/runtime/FFUtils.h"

#include "engine/runtime/EntryPoints.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace lumavid {

std::string FormatStr(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        // One extra byte for the terminating null, which assign leaves out.
        std::vector<char> buffer(std::size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), std::size_t(length));
    }
    va_end(again);
    return text;
}

std::string AVErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (FF.av_strerror(code, text, sizeof text) < 0)
        std::snprintf(text, sizeof text, "Error number %d occurred", code);
    return text;
}

std::string FormatFileSize(std::int64_t bytes) {
    constexpr double KB = 1024.0, MB = 1048576.0, GB = 1073741824.0;
    if (bytes <= 1024) return FormatStr("%lld Byte", static_cast<long long>(bytes));
    const double size = static_cast<double>(bytes);
    // 1536 gives "1.50 KB"; exactly 1048576 gives "1024.00 KB".
    if (size <= MB) return FormatStr("%.2f KB", size / KB);
    if (size <= GB) return FormatStr("%.2f MB", size / MB);
    return FormatStr("%.2f GB", size / GB);
}

std::string FormatTimeUS(std::int64_t us) {
    if (us == AV_NOPTS_VALUE) return "N/A";
    const std::int64_t seconds = us / 1000000;
    // Truncates, so 999999 leftover microseconds give 999, never 1000. 3723004567 becomes
    // "01:02:03.004".
    const std::int64_t ms = (us % 1000000) * 1000 / 1000000;
    return FormatStr("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(seconds / 3600),
                     static_cast<long long>(seconds / 60 % 60),
                     static_cast<long long>(seconds % 60), static_cast<long long>(ms));
}

bool IsStillImageFormat(const std::string& name) {
    // The length test keeps size() - 5 from wrapping; a bare "_pipe" is refused.
    return name == "image2" || (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

} // namespace lumavid

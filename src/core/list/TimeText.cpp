/*
 * Converts times and sizes between numbers and the texts shown for them. Negative times are
 * written as zero, fractions are cut off rather than rounded, and texts that cannot be read give
 * 0.
 */
#include "core/list/TimeText.h"

#include "base/TextParse.h"

#include <cstdio>
#include <vector>

namespace lumavid {

// Hours appear once needed: 3599 gives "59:59" and 3661 gives "1:01:01".
std::string SecondsToTimeStr(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[48];
    if (seconds / 60 < 60)
        std::snprintf(text, sizeof text, "%02d:%02d", int(seconds / 60), int(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60));
    return text;
}

// 3,661,234,567 gives "01:01:01.234".
std::string PTSTimeText(std::int64_t microseconds) {
    const std::int64_t t = microseconds < 0 ? 0 : microseconds;
    char text[48];
    std::snprintf(text, sizeof text, "%.2lld:%.2d:%.2d.%.3d",
                  static_cast<long long>(t / 3'600'000'000), int(t / 60'000'000 % 60),
                  int(t / 1'000'000 % 60), int(t % 1'000'000 / 1000));
    return text;
}

// As PTSTimeText but with tenths: the same value gives "01:01:01.2".
std::string PlayerTimeText(std::int64_t microseconds) {
    const std::int64_t t = microseconds < 0 ? 0 : microseconds;
    char text[48];
    std::snprintf(text, sizeof text, "%.2lld:%.2d:%.2d.%d",
                  static_cast<long long>(t / 3'600'000'000), int(t / 60'000'000 % 60),
                  int(t / 1'000'000 % 60), int(t % 1'000'000 / 100'000));
    return text;
}

std::int64_t TimeStrToSeconds(const std::string& text) {
    std::vector<std::int64_t> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        // For the last field colon is npos and the count is huge; substr stops at the end of the
        // text.
        auto field = ParseInteger64(text.substr(start, colon - start));
        // The upper limit keeps the products below within 64 bits.
        if (!field || *field < 0 || *field > 1'000'000'000) return 0;
        fields.push_back(*field);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // Fields may exceed 59: "1:75" gives 135. A single number gives 0.
    if (fields.size() == 2) return fields[0] * 60 + fields[1];
    if (fields.size() == 3) return fields[0] * 3600 + fields[1] * 60 + fields[2];
    return 0;
}

double SizeStrToMB(const std::string& text) {
    if (text.size() < 2) return 0;
    // Drops a two-character unit without checking it: "12.5MB" is parsed as "12.5".
    return ParseDecimal(text.substr(0, text.size() - 2)).value_or(0);
}

} // namespace lumavid

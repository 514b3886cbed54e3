#pragma once

#include <cstdint>
#include <string>

namespace lumavid {

// Durations in the file list. Below one hour "mm:ss" (two digits each), otherwise "h:mm:ss" with
// the hours unpadded. Negative durations show as 00:00.
std::string SecondsToTimeStr(std::int64_t seconds);

// A position of the edit dialog's preview, "hh:mm:ss.zzz" from microseconds: the hours are not
// limited to 24 and take more digits when needed. Negative times show as 00:00:00.000.
std::string PTSTimeText(std::int64_t microseconds);

// A position or a length in the preview player, "hh:mm:ss.t" from microseconds: tenths of a
// second, cut rather than rounded so that a position never reads beyond the length it belongs
// to; hours take more digits when needed. Negative times show as 00:00:00.0.
std::string PlayerTimeText(std::int64_t microseconds);

// The inverse of SecondsToTimeStr: "m:s" gives m * 60 + s, "h:m:s" gives h * 3600 + m * 60 + s
// whatever the number of digits. Any other text gives 0.
std::int64_t TimeStrToSeconds(const std::string& text);

// A size text such as "12.34MB": the number before the two-character unit, read with "." or "," as
// the decimal separator. Text that does not read gives 0.
double SizeStrToMB(const std::string& text);

} // namespace lumavid

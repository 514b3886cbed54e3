#pragma once

// Small routines shared by the engine's components: printf-style text, library error texts, the
// size and time texts of the media probe, and which formats hold single pictures.

#include <cstdint>
#include <string>

namespace lumavid {

// printf-style formatting into a string of any length.
std::string FormatStr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The libraries' text for an error code (through the loader's table; avUtil must be bound).
std::string AVErrorText(int code);

// "%d Byte" up to 1024 bytes (and for negative sizes), else "%.2f KB", "%.2f MB" or "%.2f GB"
// with the size divided by the unit (the limits 1048576 and 1073741824 still belong to the
// smaller unit).
std::string FormatFileSize(std::int64_t bytes);

// "hh:mm:ss.zzz" for a time in microseconds; "N/A" for the no-timestamp value. Hours are not
// limited to two digits.
std::string FormatTimeUS(std::int64_t us);

// Whether the input format of this name opens single pictures: "image2", or the image demuxers
// named "<codec>_pipe" that this generation prefers for files such as .jpg and .png.
bool IsStillImageFormat(const std::string& name);

} // namespace lumavid

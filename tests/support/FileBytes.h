#pragma once

// Whole-file byte access for tests that check exactly what was written to disk.

#include "base/TextEncoding.h"

#include <fstream>
#include <sstream>
#include <string>

namespace lumavid::test {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of a UTF-16 LE file with its byte-order mark.
inline std::string Utf16File(const std::string& utf8) { return "\xFF\xFE" + Utf8ToUtf16LE(utf8); }

} // namespace lumavid::test

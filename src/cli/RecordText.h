#pragma once

#include "engine/options/OptionRecords.h"

#include <string>

namespace lumavid {

// The text form of the option records a job hands to the engine: one "Name=value" line per field
// (the records' own field names), in the order of the record. Fields still at the value a reset
// record holds are left out; FileName is always written. Line breaks inside a value are written
// as the literal "<CRLF>", which the engine's ExtOptions text reads as a line break, so every field
// stays on one line.
std::string InputOptionsText(const TInputOptions& options);
std::string OutputOptionsText(const TOutputOptions& options);

} // namespace lumavid

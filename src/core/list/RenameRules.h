#pragma once

#include <string>

namespace lumavid {

// Characters an output name typed in the list may not contain: " * / : < > ? \ |. They are dropped
// as they are typed.
bool IsForbiddenNameChar(char32_t c);

} // namespace lumavid

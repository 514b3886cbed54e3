/*
 * Looks one character up in a fixed set of nine; control characters pass.
 */
#include "core/list/RenameRules.h"

#include <string_view>

namespace lumavid {

bool IsForbiddenNameChar(char32_t c) {
    constexpr std::u32string_view kForbidden = U"\"*/:<>?\\|";
    return kForbidden.find(c) != std::u32string_view::npos;
}

} // namespace lumavid

#include "core/profiles/ProfileOptions.h"

#include "base/TextParse.h"

#include <string_view>

namespace lumavid {

namespace {

// The text before the first separator of rest, removed together with it. Without the separator
// the field is empty and rest stays as it is.
std::string TakeField(std::string_view& rest, std::string_view separator) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) return {};
    std::string field(rest.substr(0, at));
    rest.remove_prefix(at + separator.size());
    return field;
}

std::string WithoutOriginal(std::string text) {
    return text == "Original" ? std::string() : text;
}

} // namespace

TOutputProfileOptions ParseProfileOptions(const std::string& cell) {
    TOutputProfileOptions p;
    std::string_view rest(cell);
    for (int i = 0; i < 3; ++i) // section, key, Title
        TakeField(rest, "||");
    p.FileFormats = TakeField(rest, "||");
    TakeField(rest, "&"); // ImageIndex
    p.Formats = TakeField(rest, "@");
    p.V_Resolution = WithoutOriginal(TakeField(rest, "&"));
    p.V_Encoder = TakeField(rest, "&");
    p.V_FrameRate = WithoutOriginal(TakeField(rest, "&"));
    p.V_BitRate = ParseInteger(TakeField(rest, "&")).value_or(0);
    p.A_SampleRate = ParseInteger(TakeField(rest, "&")).value_or(44100);
    p.A_Encoder = TakeField(rest, "&");
    const int channels = ParseInteger(TakeField(rest, "&")).value_or(2);
    p.A_Channel = (channels >= 0 && channels <= 255) ? std::uint8_t(channels) : 2;
    p.A_BitRate = ParseDecimal(TakeField(rest, "+")).value_or(64);
    return p;
}

} // namespace lumavid

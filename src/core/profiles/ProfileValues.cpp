/*
 * Moves the eight output values of a profile cell into edit boxes with choices, writes them back,
 * and checks the frame size and rate. SplitCell cuts the cell into head, values and choice lists;
 * ReadProfileValues pairs each value with its list by position, and WriteProfileValues replaces
 * only the middle part. Encoder names are upper case in the boxes and lower case in the cell, and
 * "Original" as size or rate is stored as empty.
 */
#include "core/profiles/ProfileValues.h"

#include "base/TextParse.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace lumavid {

namespace {

char ToUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

constexpr std::string_view FieldSep = "||";
constexpr std::string_view Original = "Original";

// A cell cut into the text up to and including the Formats "@", the eight values and the text
// from the "+" that opens the choice lists (empty when there is none).
struct TCellParts {
    std::string_view Head;
    std::string_view Values;
    std::string_view Tail;
};

// For "S||K||T||C||3&mp4@640*480&h264+640*480" Head ends with "@", Values is "640*480&h264" and
// Tail starts at "+". Four "||" are passed first, so that a "&", "@" or "+" in the title or
// caption is not taken for a separator. When a step finds nothing, the whole cell becomes Head.
TCellParts SplitCell(std::string_view cell) {
    std::size_t pos = 0;
    for (int i = 0; i < 4 && pos != cell.npos; ++i) {
        pos = cell.find(FieldSep, pos);
        if (pos != cell.npos) pos += FieldSep.size();
    }
    if (pos != cell.npos) pos = cell.find('&', pos);
    if (pos != cell.npos) pos = cell.find('@', pos);
    if (pos == cell.npos) return {cell, {}, {}};
    const std::size_t plus = cell.find('+', pos);
    const std::size_t end = plus == cell.npos ? cell.size() : plus;
    return {cell.substr(0, pos + 1), cell.substr(pos + 1, end - pos - 1), cell.substr(end)};
}

// Cuts the text up to the next sep off text; the whole text when there is no sep.
std::string_view Take(std::string_view& text, char sep) {
    // Without sep the rest of text is returned and text becomes empty, so further calls on a short
    // cell give empty fields.
    const std::size_t pos = text.find(sep);
    std::string_view field = text.substr(0, pos);
    text.remove_prefix(pos == text.npos ? text.size() : pos + 1);
    return field;
}

// What becomes of empty entries: "a||b|" gives a, "", b, "" with Keep, a, b with Drop, and a, "",
// b with DropLast.
enum class TEmpty { Keep, Drop, DropLast };

// A choice list: its entries separated by "|", empty entries treated as empty says.
std::vector<std::string> SplitList(std::string_view list, TEmpty empty, bool upper) {
    std::vector<std::string> entries;
    for (std::size_t pos = 0;;) {
        const std::size_t bar = list.find('|', pos);
        std::string entry(list.substr(pos, bar == list.npos ? list.npos : bar - pos));
        if (upper) std::transform(entry.begin(), entry.end(), entry.begin(), ToUpperAscii);
        if (!entry.empty() || empty == TEmpty::Keep ||
            (empty == TEmpty::DropLast && bar != list.npos))
            entries.push_back(std::move(entry));
        if (bar == list.npos) break;
        pos = bar + 1;
    }
    // An empty list text has no entries at all.
    if (list.empty()) entries.clear();
    return entries;
}

// The box for a stored value: the entry equal to it, else the value itself, else the first entry.
TProfileField Field(std::vector<std::string> choices, std::string_view value, bool ignoreCase) {
    TProfileField field{std::move(choices), {}};
    const auto same = [&](const std::string& entry) {
        return ignoreCase ? SameTextIgnoringCase(entry, value) : entry == value;
    };
    const auto found = std::find_if(field.Choices.begin(), field.Choices.end(), same);
    if (found != field.Choices.end()) {
        field.Text = *found;
    } else if (!value.empty()) {
        field.Text = value;
        if (ignoreCase)
            std::transform(field.Text.begin(), field.Text.end(), field.Text.begin(), ToUpperAscii);
        // For the choices 24 and 25 and the value 30 the list becomes 30, 24, 25. An empty list
        // stays empty, because HasVideo takes four empty video lists for a profile without video.
        if (!field.Choices.empty()) field.Choices.insert(field.Choices.begin(), field.Text);
    } else if (!field.Choices.empty()) {
        field.Text = field.Choices.front();
    }
    return field;
}

bool IsEvenPositive(std::string_view text) {
    const std::optional<int> value = ParseInteger(text);
    // The digit test refuses a leading sign or blank, as in "+640".
    return value && *value > 0 && *value % 2 == 0 &&
           std::isdigit(static_cast<unsigned char>(text[0]));
}

bool IsPositiveRate(std::string_view text) {
    const std::size_t slash = text.find('/');
    // A fraction needs both parts above zero: "30000/1001" passes and "25/0" does not. A decimal
    // written with a comma, such as "29,97", is refused below.
    if (slash != text.npos) {
        const std::optional<int> num = ParseInteger(text.substr(0, slash));
        const std::optional<int> den = ParseInteger(text.substr(slash + 1));
        return num && den && *num > 0 && *den > 0 &&
               std::isdigit(static_cast<unsigned char>(text[0])) &&
               std::isdigit(static_cast<unsigned char>(text[slash + 1]));
    }
    const std::optional<double> value = ParseDecimal(text);
    return value && *value > 0 && text.find(',') == text.npos &&
           std::isdigit(static_cast<unsigned char>(text[0]));
}

} // namespace

bool TProfileEditValues::HasVideo() const {
    return !Resolution.Choices.empty() || !VEncoder.Choices.empty() || !FrameRate.Choices.empty() ||
           !VBitRate.Choices.empty();
}

TProfileEditValues ReadProfileValues(std::string_view cell, bool freeText) {
    TCellParts parts = SplitCell(cell);
    std::string_view lists = parts.Tail.empty() ? parts.Tail : parts.Tail.substr(1);
    TProfileEditValues v;
    v.FreeText = freeText;
    // Each Take moves lists on, so these calls have to stay in the order of the cell's fields.
    // Dropping empty sizes and rates lets an empty stored value show the first choice: with
    // "Original|640*480" the box reads "Original".
    const auto resolutions = SplitList(Take(lists, '&'), TEmpty::Drop, false);
    const auto vEncoders = SplitList(Take(lists, '&'), TEmpty::DropLast, true);
    const auto frameRates = SplitList(Take(lists, '&'), TEmpty::Drop, false);
    const auto vBitRates = SplitList(Take(lists, '&'), TEmpty::DropLast, false);
    const auto sampleRates = SplitList(Take(lists, '&'), TEmpty::Keep, false);
    const auto aEncoders = SplitList(Take(lists, '&'), TEmpty::Keep, true);
    Take(lists, '&'); // the channel list: the box has fixed entries
    const auto aBitRates = SplitList(lists, TEmpty::Keep, false);

    std::string_view values = parts.Values;
    v.Resolution = Field(resolutions, Take(values, '&'), false);
    v.VEncoder = Field(vEncoders, Take(values, '&'), true);
    v.FrameRate = Field(frameRates, Take(values, '&'), false);
    v.VBitRate = Field(vBitRates, Take(values, '&'), false);
    v.SampleRate = Field(sampleRates, Take(values, '&'), false);
    v.AEncoder = Field(aEncoders, Take(values, '&'), true);
    const std::string_view channel = Take(values, '&');
    const std::optional<int> channels = ParseInteger(channel);
    // A channel value that does not read as a number becomes "2"; otherwise its text is kept as
    // stored.
    v.Channel = !channels ? "2" : std::string(channel);
    v.ABitRate = Field(aBitRates, values, false);
    return v;
}

std::string WriteProfileValues(std::string_view cell, const TProfileEditValues& values) {
    const TCellParts parts = SplitCell(cell);
    const auto originalAsEmpty = [](const std::string& text) {
        return text == Original ? std::string() : text;
    };
    // The first seven values are each followed by "&"; the eighth is not, since Tail brings its
    // own "+". The size Original, the encoder H264 and the rate 25 start the values as
    // "&h264&25&".
    std::string result(parts.Head);
    for (const std::string& field :
         {originalAsEmpty(values.Resolution.Text), LowerCaseText(values.VEncoder.Text),
          originalAsEmpty(values.FrameRate.Text), values.VBitRate.Text, values.SampleRate.Text,
          LowerCaseText(values.AEncoder.Text), values.Channel})
        result += field + "&";
    result += values.ABitRate.Text;
    result += parts.Tail;
    return result;
}

TProfileValueFault CheckProfileValues(const TProfileEditValues& values) {
    // A profile without video choices passes whatever its size and rate texts hold. Otherwise the
    // size is judged first, and a call reports one fault at most.
    if (!values.HasVideo()) return TProfileValueFault::None;
    const std::string& size = values.Resolution.Text;
    const std::size_t star = size.find('*');
    // The test for a missing "*" has to come first: npos + 1 is 0, so the second half would be the
    // whole text.
    if (size != Original && (star == size.npos || !IsEvenPositive(size.substr(0, star)) ||
                             !IsEvenPositive(std::string_view(size).substr(star + 1))))
        return TProfileValueFault::Resolution;
    const std::string& rate = values.FrameRate.Text;
    if (rate != Original && !IsPositiveRate(rate)) return TProfileValueFault::FrameRate;
    return TProfileValueFault::None;
}

} // namespace lumavid

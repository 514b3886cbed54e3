/*
 * Reads the enciphered INI catalogue into a table of categories and item cells, lets that table be
 * edited, and converts whole catalogue files between readable and enciphered form. FCategories and
 * FCells are parallel, so one category index serves both and they must grow and shrink together.
 * The item count is kept as text in a category's Title, one higher than the number of cells, and
 * the editing methods renew it from the column. Loading checks only that a value deciphers and has
 * an integer ImageIndex; the full grammar is applied by CheckProfileString when a catalogue is
 * encoded.
 */
#include "core/profiles/ProfileCatalogue.h"

#include "base/TextParse.h"
#include "core/profiles/ProfileScrambler.h"
#include "core/settings/IniFile.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace lumavid {

namespace {

constexpr std::string_view FieldSep = "||";
constexpr const char* ImageIndexKey = "ii";

// The text after the n-th "||" (the whole text for n = 0); empty when there are fewer.
std::string_view AfterSeparators(std::string_view text, int n) {
    // With n = 2, "Video||clip||T||C||3&..." leaves "T||C||3&...".
    for (; n > 0; --n) {
        std::size_t pos = text.find(FieldSep);
        if (pos == std::string_view::npos) return {};
        text.remove_prefix(pos + FieldSep.size());
    }
    return text;
}

// The ImageIndex field of a plain profile string: between its second "||" and the next "&".
std::optional<int> ImageIndexField(std::string_view plain) {
    // In "T||C||5&mp4@..." this finds 5. The search for "&" starts after the second separator, so
    // an "&" inside the Title or Caption does no harm. A missing separator or "&" carries npos
    // through to the test below and gives no value.
    std::size_t sep1 = plain.find(FieldSep);
    std::size_t sep2 = sep1 == plain.npos ? plain.npos : plain.find(FieldSep, sep1 + 2);
    std::size_t amp = sep2 == plain.npos ? plain.npos : plain.find('&', sep2 + 2);
    if (amp == plain.npos) return std::nullopt;
    return ParseInteger(plain.substr(sep2 + 2, amp - sep2 - 2));
}

// n separators give n + 1 parts, empty ones included: "a&&b" yields "a", "" and "b". The field
// counts in CheckProfileString rely on this. The parts are views into the caller's text and must
// not outlive it.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t pos; (pos = text.find(sep)) != text.npos; text.remove_prefix(pos + 1))
        parts.push_back(text.substr(0, pos));
    parts.push_back(text);
    return parts;
}

std::string ItemName(const std::string& section, const std::string& key) {
    return "[" + section + "] " + key;
}

std::string DecodeItem(const TIniFile& ini, const std::string& section, const std::string& key) {
    std::string plain;
    try {
        plain = DecodeProfileValue(ini.ReadString(section, key, ""));
    } catch (const ProfileCatalogueException& e) {
        // Adds the section and key to the message, since the decoder sees only the value and
        // cannot say which item failed.
        throw ProfileCatalogueException(ItemName(section, key) + ": " + e.what());
    }
    if (!ImageIndexField(plain))
        throw ProfileCatalogueException(ItemName(section, key) +
                                        ": the image index of the profile is not an integer");
    return plain;
}

// Writes an INI file through a temporary file beside target, then renames it over target, so the
// target is replaced as a whole and never merged with what it held before.
template <typename Fill>
void WriteNewIniFile(const std::string& target, TIniEncoding encoding, Fill fill) {
    const std::string temporary = target + ".new";
    // Clears anything an earlier, interrupted run left under the temporary name, so that the new
    // file starts empty.
    std::filesystem::remove(temporary);
    {
        TIniFile ini(temporary);
        ini.SetEncoding(encoding);
        ini.SetAutoSave(false);
        // If this throws, the rename below is not reached and the target keeps its old content.
        fill(ini);
        ini.UpdateFile();
    }
    std::error_code error;
    // Runs after the block has ended, so the TIniFile object is already destroyed when its file is
    // moved.
    std::filesystem::rename(temporary, target, error);
    if (error) throw TIniFileError("Cannot replace " + target + ": " + error.message());
}

} // namespace

void TProfileCatalogue::Load(const std::string& fileName) {
    TIniFile ini(fileName);
    // Everything is collected in a local catalogue and moved into place at the end, which is how a
    // throwing DecodeItem leaves the present content untouched.
    TProfileCatalogue loaded;
    for (const std::string& section : ini.ReadSections()) {
        std::vector<std::string> keys = ini.ReadSection(section);
        // A section with only its "ii" key has no items and is skipped, so category indices can
        // differ from section positions in the file.
        if (keys.size() <= 1) continue;
        // The count includes "ii": a section of 5 keys gets Title "5" and 4 cells.
        loaded.FCategories.push_back(
            {std::to_string(keys.size()), section, ini.ReadInteger(section, ImageIndexKey, 0)});
        std::vector<std::string>& column = loaded.FCells.emplace_back();
        // The first key is the category's "ii" whatever its name.
        for (std::size_t d = 1; d < keys.size(); ++d)
            column.push_back(section + "||" + keys[d] + "||" + DecodeItem(ini, section, keys[d]));
    }
    *this = std::move(loaded);
}

void TProfileCatalogue::Clear() {
    FCategories.clear();
    FCells.clear();
}

int TProfileCatalogue::ItemCount(int category) const {
    if (category < 0 || category >= CategoryCount()) return 0;
    // The count comes from the text, not from the column: "5" means 4 items, and a Title that is
    // no number or not above 1 means none.
    std::optional<int> keys = ParseInteger(FCategories[category].Title);
    return keys && *keys > 1 ? *keys - 1 : 0;
}

std::vector<TProfileListEntry> TProfileCatalogue::Items(int category) const {
    std::vector<TProfileListEntry> items;
    for (int row = 0, count = ItemCount(category); row < count; ++row)
        items.push_back(ProfileItemEntry(Cell(category, row)));
    return items;
}

const std::string& TProfileCatalogue::Cell(int category, int row) const {
    // Gives the out-of-range case something lasting to refer to. A reference to a real cell, by
    // contrast, can be invalidated by the next change of the table.
    static const std::string empty;
    if (category < 0 || category >= static_cast<int>(FCells.size()) || row < 0 ||
        row >= static_cast<int>(FCells[category].size()))
        return empty;
    return FCells[category][row];
}

void TProfileCatalogue::SetCell(int category, int row, std::string cell) {
    // A negative index becomes a huge unsigned number in at(), so it throws std::out_of_range like
    // one that is too large.
    FCells.at(category).at(row) = std::move(cell);
}

void TProfileCatalogue::AppendItem(int category, std::string cell) {
    std::vector<std::string>& column = FCells.at(category);
    column.push_back(std::move(cell));
    SetItemCount(category, static_cast<int>(column.size()));
}

int TProfileCatalogue::AppendCategory(std::string caption, int imageIndex, std::string firstCell) {
    // "2" stands for the "ii" key plus the one item.
    FCategories.push_back({"2", std::move(caption), imageIndex});
    FCells.push_back({std::move(firstCell)});
    return CategoryCount() - 1;
}

void TProfileCatalogue::DeleteItem(int category, int row) {
    std::vector<std::string>& column = FCells.at(category);
    // Checked by hand because erase does not test its iterator; the category was already checked
    // by at() above.
    if (row < 0 || row >= static_cast<int>(column.size()))
        throw std::out_of_range("No profile item at this row");
    column.erase(column.begin() + row);
    if (column.empty()) {
        // Both vectors lose the same index; removing from one alone would pair later categories
        // with the wrong columns. The column reference is invalid from here on.
        FCells.erase(FCells.begin() + category);
        FCategories.erase(FCategories.begin() + category);
    } else {
        SetItemCount(category, static_cast<int>(column.size()));
    }
}

void TProfileCatalogue::SetItemCount(int category, int count) {
    FCategories.at(category).Title = std::to_string(count + 1);
}

std::ostream& operator<<(std::ostream& out, const TProfileListEntry& entry) {
    return out << "{" << entry.Title << ", " << entry.Caption << ", " << entry.ImageIndex << "}";
}

TProfileListEntry ProfileItemEntry(std::string_view cell) {
    std::string_view plain = AfterSeparators(cell, 2);
    // Without a separator, find gives npos and the whole remaining text becomes the title.
    std::string title(plain.substr(0, plain.find(FieldSep)));
    return {title, title, ImageIndexField(plain).value_or(0)};
}

// Works from left to right, each step relying on the one before, and reports the first fault it
// meets.
std::string CheckProfileString(std::string_view plain) {
    std::vector<std::string_view> head;
    std::string_view rest = plain;
    for (int i = 0; i < 2; ++i) {
        std::size_t pos = rest.find(FieldSep);
        if (pos == rest.npos) return "the Title and Caption fields must each end with \"||\"";
        head.push_back(rest.substr(0, pos));
        rest.remove_prefix(pos + FieldSep.size());
    }
    for (std::string_view field : head)
        if (field.empty() || field.find_first_of("@+") != field.npos)
            return "the Title and Caption must not be empty or hold \"@\" or \"+\"";
    if (!ImageIndexField(plain)) return "the ImageIndex field is not an integer";
    // The successful ImageIndex check guarantees an "&" in rest, so this leaves the text that
    // starts with the Formats word.
    rest.remove_prefix(rest.find('&') + 1);
    std::size_t at = rest.find('@'), plus = rest.find('+');
    if (at == 0 || at == rest.npos || plus == rest.npos || plus < at ||
        rest.substr(0, at).find('&') != rest.npos)
        return "the Formats word must be present and end with \"@\", followed by the values and "
               "\"+\"";
    std::vector<std::string_view> values = Split(rest.substr(at + 1, plus - at - 1), '&');
    std::vector<std::string_view> lists = Split(rest.substr(plus + 1), '&');
    // Eight fields mean exactly seven "&" on each side of the "+". This test has to precede the
    // indexed accesses below, which reach values[7].
    if (values.size() != 8 || lists.size() != 8 || rest.substr(plus + 1).find('+') != rest.npos)
        return "there must be eight values and eight choice lists";
    // Only values[3] may be empty; the other two must read as numbers.
    if ((!values[3].empty() && !ParseInteger(values[3])) || !ParseInteger(values[4]) ||
        !ParseDecimal(values[7]))
        return "the bit rates and the sample rate must be numbers";
    if (values[6] != "1" && values[6] != "2") return "the channel count must be 1 or 2";
    return {};
}

void EncodeCatalogueFile(const std::string& readable, const std::string& catalogue) {
    struct TItem {
        std::string Section, Key, Stored;
    };
    TIniFile source(readable);
    // Items are gathered and checked in full before the target is touched, so one bad item stops
    // the run with the old catalogue in place.
    std::vector<TItem> items;
    for (const std::string& section : source.ReadSections()) {
        std::vector<std::string> keys = source.ReadSection(section);
        if (keys.size() < 2 || keys[0] != ImageIndexKey)
            throw ProfileCatalogueException("[" + section +
                                            "] must start with \"ii\" and hold an item");
        items.push_back({section, keys[0], source.ReadString(section, keys[0], "0")});
        for (std::size_t d = 1; d < keys.size(); ++d) {
            std::string plain = source.ReadString(section, keys[d], "");
            std::string fault = CheckProfileString(plain);
            if (fault.empty() && plain.substr(0, plain.find(FieldSep)) != keys[d])
                fault = "the Title field differs from the key";
            if (!fault.empty())
                throw ProfileCatalogueException(ItemName(section, keys[d]) + ": " + fault);
            items.push_back({section, keys[d], EncodeProfileValue(plain)});
        }
    }
    WriteNewIniFile(catalogue, TIniEncoding::Utf16LE, [&](TIniFile& ini) {
        for (const TItem& item : items)
            ini.WriteString(item.Section, item.Key, item.Stored);
    });
}

void DecodeCatalogueFile(const std::string& catalogue, const std::string& readable) {
    TIniFile source(catalogue);
    WriteNewIniFile(readable, TIniEncoding::Utf8, [&](TIniFile& ini) {
        for (const std::string& section : source.ReadSections()) {
            std::vector<std::string> keys = source.ReadSection(section);
            // Key 0 is the category's picture index, which is stored in plain form and copied as
            // it is; the later keys are deciphered.
            for (std::size_t d = 0; d < keys.size(); ++d)
                ini.WriteString(section, keys[d],
                                d == 0 ? source.ReadString(section, keys[d], "")
                                       : DecodeItem(source, section, keys[d]));
        }
    });
}

} // namespace lumavid

#pragma once

// core/profiles: the profile catalogue (Lumavid.qrv), its store and changes, the selection of a
// profile, its option values and the encoder tables.

// The profile catalogue (Lumavid.qrv) in memory: its categories and the profile table sgProfile.
//
// File form: an INI file; each section with at least two keys is a category. Its first key is
// "ii" (the category's picture index); every further key is one profile item whose value is the
// item's profile string, enciphered (ProfileScrambler.h). The plain profile string reads
//   Title||Caption||ImageIndex&Formats@<8 values separated by "&">+<8 choice lists separated by
//   "&">
//
// Table form: cell (category, row) holds "section||key||plain profile string"; rows count the
// items of a category in key order, without "ii". Cells outside the table read as empty text.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace lumavid {

// An entry of a profile list. For a category: Caption = section name, ImageIndex = its "ii",
// Title = the decimal count of the section's keys including "ii" (items + 1). For an item: Title
// and Caption = the profile string's Title field, ImageIndex = its ImageIndex field.
struct TProfileListEntry {
    std::string Title;
    std::string Caption;
    int ImageIndex = 0;

    bool operator==(const TProfileListEntry&) const = default;
};

// "{Title, Caption, ImageIndex}", for diagnostics.
std::ostream& operator<<(std::ostream& out, const TProfileListEntry& entry);

class TProfileCatalogue {
public:
    // Replaces the content with the catalogue file fileName. A missing file loads as empty.
    // Throws ProfileCatalogueException (ProfileScrambler.h) when a stored value is not whole groups
    // of four hexadecimal digits, does not decipher to text, or has an ImageIndex field that is
    // not a decimal integer; the content is then left as it was before the call.
    void Load(const std::string& fileName);
    void Clear();

    const std::vector<TProfileListEntry>& Categories() const { return FCategories; }
    int CategoryCount() const { return static_cast<int>(FCategories.size()); }
    // The number of items a category's count text gives (0 for an index out of range).
    int ItemCount(int category) const;
    // The item entries of a category: rows 0 .. ItemCount-1 of its column.
    std::vector<TProfileListEntry> Items(int category) const;
    // The sgProfile cell; empty outside the table.
    const std::string& Cell(int category, int row) const;

    // Changes made by the profile editor. Each keeps the category's count text current.
    // SetCell and DeleteItem require an existing cell; they throw std::out_of_range otherwise.
    void SetCell(int category, int row, std::string cell);
    void AppendItem(int category, std::string cell);
    // Appends a category holding the one item firstCell; returns its index.
    int AppendCategory(std::string caption, int imageIndex, std::string firstCell);
    // Removes an item, moving later rows up; a category left without items is removed.
    void DeleteItem(int category, int row);

private:
    void SetItemCount(int category, int count);

    std::vector<TProfileListEntry> FCategories;
    std::vector<std::vector<std::string>> FCells; // FCells[category][row]
};

// The item entry that a cell shows in a list. The ImageIndex is 0 when its field is not an integer.
TProfileListEntry ProfileItemEntry(std::string_view cell);

// Checks a plain profile string against the full grammar (what the program writes): a non-empty
// Title and Caption without "||", "@" or "+", an integer ImageIndex, a non-empty Formats word,
// eight values and eight choice lists, no further separator. Returns an empty text when it
// conforms, otherwise what is wrong.
std::string CheckProfileString(std::string_view plain);

// The build tool's two directions between the readable catalogue (an INI file of plain profile
// strings, UTF-8) and the enciphered catalogue (UTF-16LE with byte-order mark). The target is
// replaced as a whole. EncodeCatalogueFile checks every item (an "ii" first key, a profile string
// that passes CheckProfileString, a Title equal to its key) and throws ProfileCatalogueException
// naming the first offending item, without writing anything. Both throw TIniFileError when the
// target cannot be written.
void EncodeCatalogueFile(const std::string& readable, const std::string& catalogue);
void DecodeCatalogueFile(const std::string& catalogue, const std::string& readable);

} // namespace lumavid

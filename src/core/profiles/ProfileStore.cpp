/*
 * Carries edits of catalogue items to the catalogue file and then to the table in memory. A
 * changing method builds the new cell text, has Commit check, back up and write the file, then
 * updates FCatalogue and announces the change through Notify; SetValues goes through the file only
 * when asked to store. Commit throws on failure, so table updates have to stay after it. The file
 * holds the scrambled form of what follows a cell's second "||", under the cell's section and key.
 */
#include "core/profiles/ProfileStore.h"

#include "base/TextParse.h"
#include "core/profiles/ProfileScrambler.h"
#include "core/settings/IniFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace lumavid {

namespace {

constexpr std::string_view FieldSep = "||";

// The text after the n-th "||" of text; empty when there are fewer.
std::string_view AfterSeparators(std::string_view text, int n) {
    // For "S||K||T||C||3&mp4@", n = 2 gives the plain profile string from T on, and n = 4 the text
    // from the picture index 3 on. The result points into text, which has to outlive it.
    for (; n > 0; --n) {
        const std::size_t pos = text.find(FieldSep);
        if (pos == text.npos) return {};
        text.remove_prefix(pos + FieldSep.size());
    }
    return text;
}

// A cell's key (between its first and second "||") and value part (the plain profile string).
std::string_view CellKey(std::string_view cell) {
    const std::string_view rest = AfterSeparators(cell, 1);
    return rest.substr(0, rest.find(FieldSep));
}
std::string_view CellSection(std::string_view cell) {
    return cell.substr(0, cell.find(FieldSep));
}

std::optional<std::string> ReadBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HasControlCharacter(std::string_view text) {
    // Without the cast, the bytes of UTF-8 letters outside ASCII would be negative where char is
    // signed and count as control characters.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Title and Caption end at the first "||"; "@" and "+" end the fields after them. A single "|"
// is refused too: at the end of a title it would join the separator that follows.
bool HasGrammarCharacter(std::string_view text) {
    // A title "Clip|" would be stored as "Clip|||Caption" and read back as "Clip" with the caption
    // "|Caption".
    return text.find_first_of("|@+") != text.npos;
}

} // namespace

// FOnDisk is initialised from the member FFileName, as the parameter has been moved from by then,
// so FFileName has to stay declared before it.
TProfileStore::TProfileStore(TProfileCatalogue& catalogue, std::string fileName,
                             std::string userSection)
    : FCatalogue(catalogue), FFileName(std::move(fileName)), FUserSection(std::move(userSection)),
      FOnDisk(Fingerprint(ReadBytes(FFileName))) {}

// A missing file gives the default value, which differs from that of an empty file by Exists. The
// hash is kept in memory only, so it need not be stable between runs.
TProfileStore::TFingerprint TProfileStore::Fingerprint(const std::optional<std::string>& bytes) {
    if (!bytes) return {};
    return {true, bytes->size(), std::hash<std::string>{}(*bytes)};
}

int TProfileStore::UserCategory() const {
    const auto& categories = FCatalogue.Categories();
    for (int c = 0; c < static_cast<int>(categories.size()); ++c)
        if (SameTextIgnoringCase(categories[c].Caption, FUserSection)) return c;
    return -1;
}

// Applies edit to the file's content and writes the result. A file that was absent before and
// still is passes the check too; it is then created as UTF-16LE, without a backup.
void TProfileStore::Commit(const std::function<void(TIniFile&)>& edit) {
    const std::optional<std::string> before = ReadBytes(FFileName);
    if (Fingerprint(before) != FOnDisk)
        throw TProfileStoreError(TProfileStoreError::TKind::ChangedOnDisk,
                                 FFileName + " was changed by another program");
    TIniFile ini(FFileName);
    ini.SetAutoSave(false);
    if (!before) ini.SetEncoding(TIniEncoding::Utf16LE);
    edit(ini);
    try {
        if (before) WriteFileAtomically(FFileName + ".bak", *before);
        ini.UpdateFile();
    } catch (const TIniFileError& e) {
        throw TProfileStoreError(TProfileStoreError::TKind::WriteFailed, e.what());
    }
    // Reading the file back makes the next Commit compare against the bytes now on disk; with the
    // old value it would take this write for another program's.
    FOnDisk = Fingerprint(ReadBytes(FFileName));
}

void TProfileStore::Notify(const TProfileChange& change) {
    if (OnProfileChange) OnProfileChange(change);
}

void TProfileStore::SetValues(int category, int row, const TProfileEditValues& values, bool store) {
    const std::string& cell = FCatalogue.Cell(category, row);
    if (cell.empty()) throw std::out_of_range("No profile item at this place");
    std::string changed = WriteProfileValues(cell, values);
    // Storing does not depend on the cell having changed: an earlier call without store may have
    // put these values in the table only.
    if (store)
        Commit([&](TIniFile& ini) {
            ini.WriteString(CellSection(changed), CellKey(changed),
                            EncodeProfileValue(AfterSeparators(changed, 2)));
        });
    if (changed == cell) return; // nothing for the lists or the jobs to follow
    FCatalogue.SetCell(category, row, std::move(changed));
    Notify({TProfileChangeKind::Changed, category, row});
}

int TProfileStore::FindUserItem(std::string_view title) const {
    const int category = UserCategory();
    for (int row = 0, count = FCatalogue.ItemCount(category); row < count; ++row)
        if (SameTextIgnoringCase(CellKey(FCatalogue.Cell(category, row)), title)) return row;
    return -1;
}

TProfileNameCheck TProfileStore::CheckName(std::string_view title, std::string_view caption,
                                           int exceptRow) const {
    if (TrimText(title).empty()) return TProfileNameCheck::EmptyTitle;
    if (TrimText(caption).empty()) return TProfileNameCheck::EmptyCaption;
    if (!TIniFile::IsValidKeyName(title) || HasControlCharacter(title) ||
        HasGrammarCharacter(title) || SameTextIgnoringCase(title, "ii"))
        return TProfileNameCheck::BadTitle;
    if (HasControlCharacter(caption) || HasGrammarCharacter(caption))
        return TProfileNameCheck::BadCaption;
    const int existing = FindUserItem(title);
    if (existing >= 0 && existing != exceptRow) return TProfileNameCheck::TitleExists;
    return TProfileNameCheck::Accepted;
}

void TProfileStore::CheckNameOrThrow(std::string_view title, std::string_view caption,
                                     int exceptRow) const {
    const TProfileNameCheck check = CheckName(title, caption, exceptRow);
    // A taken title passes for SaveAs, which gives -1 and overwrites that item, but not for
    // Rename, which gives a row.
    if (check != TProfileNameCheck::Accepted &&
        (check != TProfileNameCheck::TitleExists || exceptRow >= 0))
        throw std::invalid_argument("This title or caption cannot name a profile");
    // A "||" inside the section name would shift the fields of the cell: "A||B" would read back as
    // section A with key B.
    if (!TIniFile::IsValidSectionName(FUserSection) ||
        FUserSection.find(FieldSep) != std::string::npos)
        throw TProfileStoreError(TProfileStoreError::TKind::BadSection,
                                 "\"" + FUserSection + "\" cannot name a profile category");
}

// Section names match ignoring case, so the spelling already in the catalogue wins over
// FUserSection, and cells and file use one name.
std::string TProfileStore::UserSectionInFile() const {
    const int category = UserCategory();
    return category >= 0 ? FCatalogue.Categories()[category].Caption : FUserSection;
}

std::vector<std::string> TProfileStore::UserCells() const {
    std::vector<std::string> cells;
    const int category = UserCategory();
    for (int row = 0, count = FCatalogue.ItemCount(category); row < count; ++row)
        cells.push_back(FCatalogue.Cell(category, row));
    return cells;
}

// Writes the user-defined items in table order after the section's first key, so that a retitled
// item keeps its place in the file as in the lists.
void TProfileStore::RewriteUserItems(TIniFile& ini, const std::vector<std::string>& cells) const {
    const std::string section = UserSectionInFile();
    const std::vector<std::string> keys = ini.ReadSection(section);
    // Starts at 1 to spare the first key, which is "ii" in a section SaveAs made. With the keys
    // ii, A, B, C and B retitled D, the section ends as ii, A, D, C.
    for (std::size_t i = 1; i < keys.size(); ++i)
        ini.DeleteKey(section, keys[i]);
    for (const std::string& cell : cells)
        ini.WriteString(section, CellKey(cell), EncodeProfileValue(AfterSeparators(cell, 2)));
}

std::pair<int, int> TProfileStore::SaveAs(int category, int row, const TProfileEditValues& values,
                                          const std::string& title, const std::string& caption) {
    const std::string& source = FCatalogue.Cell(category, row);
    if (source.empty()) throw std::out_of_range("No profile item at this place");
    CheckNameOrThrow(title, caption, -1);
    const std::string section = UserSectionInFile();
    // The new title and caption replace the source's, and the text after the fourth "||" comes
    // from the source with the values filled in. It is copied out of the temporary string before
    // that string is gone.
    const std::string valuePart =
        title + "||" + caption + "||" +
        std::string(AfterSeparators(WriteProfileValues(source, values), 4));
    std::string cell = section + "||" + title + "||" + valuePart;
    const int userCategory = UserCategory();
    const int existing = FindUserItem(title);
    if (existing >= 0) {
        std::vector<std::string> cells = UserCells();
        cells[existing] = cell;
        Commit([&](TIniFile& ini) { RewriteUserItems(ini, cells); });
        FCatalogue.SetCell(userCategory, existing, std::move(cell));
        Notify({TProfileChangeKind::Changed, userCategory, existing});
        return {userCategory, existing};
    }
    Commit([&](TIniFile& ini) {
        // The test asks the file, not the table: after the last item was deleted the file still
        // has "ii" although the table has no such category.
        if (ini.ReadSection(section).empty()) ini.WriteString(section, "ii", "0");
        ini.WriteString(section, title, EncodeProfileValue(valuePart));
    });
    TProfileChange change{TProfileChangeKind::Added, userCategory, 0, userCategory < 0};
    if (userCategory >= 0) {
        FCatalogue.AppendItem(userCategory, std::move(cell));
        change.Row = FCatalogue.ItemCount(userCategory) - 1;
    } else {
        change.Category = FCatalogue.AppendCategory(section, 0, std::move(cell));
    }
    Notify(change);
    return {change.Category, change.Row};
}

void TProfileStore::Rename(int row, const std::string& title, const std::string& caption) {
    const int category = UserCategory();
    const std::string& old = FCatalogue.Cell(category, row);
    if (old.empty()) throw std::out_of_range("No user-defined profile at this row");
    CheckNameOrThrow(title, caption, row);
    // The title goes in twice, as the INI key and as the first field of the profile string;
    // FindUserItem compares the key.
    std::string cell = std::string(CellSection(old)) + "||" + title + "||" + title + "||" +
                       caption + "||" + std::string(AfterSeparators(old, 4));
    std::vector<std::string> cells = UserCells();
    cells[row] = cell;
    Commit([&](TIniFile& ini) { RewriteUserItems(ini, cells); });
    FCatalogue.SetCell(category, row, std::move(cell));
    Notify({TProfileChangeKind::Changed, category, row});
}

void TProfileStore::Delete(int row) {
    const int category = UserCategory();
    const std::string& cell = FCatalogue.Cell(category, row);
    if (cell.empty()) throw std::out_of_range("No user-defined profile at this row");
    Commit([&](TIniFile& ini) { ini.DeleteKey(CellSection(cell), CellKey(cell)); });
    // Counted before DeleteItem, since a lower count afterwards is how the loss of an emptied
    // category is noticed and announced. The reference cell points into the table and is not used
    // after that call.
    const int categories = FCatalogue.CategoryCount();
    FCatalogue.DeleteItem(category, row);
    Notify({TProfileChangeKind::Deleted, category, row, FCatalogue.CategoryCount() < categories});
}

} // namespace lumavid

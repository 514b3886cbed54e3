/*
 * Holds the program's texts in one table that starts from the built-in defaults and is replaced
 * whole by LoadLanguageFile. Lang searches it by section and key, so a language file can change
 * texts but not add entries. The table has no lock, so a load must not overlap with reads from
 * other threads.
 */
#include "core/Language.h"

#include "core/IniFile.h"
#include "core/LanguageDefaults.h"

#include <cassert>

namespace lumavid {

namespace {

std::vector<TLanguageEntry> DefaultEntries() {
    std::vector<TLanguageEntry> entries;
    entries.reserve(LanguageDefaults.size());
    for (const TLanguageDefault& d : LanguageDefaults)
        entries.push_back({d.Section, d.Key, d.Default, std::string(d.Default)});
    return entries;
}

std::vector<TLanguageEntry>& Table() {
    static std::vector<TLanguageEntry> table = DefaultEntries();
    return table;
}

} // namespace

void LoadLanguageFile(const std::string& path) {
    std::vector<TLanguageEntry> entries = DefaultEntries();
    try {
        const TIniFile ini(path);
        for (TLanguageEntry& entry : entries)
            entry.Text = ini.ReadString(entry.Section, entry.Key, entry.Default);
    } catch (...) {
        // An unreadable file gives the defaults; nothing is reported.
        entries = DefaultEntries();
    }
    // This frees the old entries: a reference got from Lang before the load is dangling
    // afterwards, so texts must be fetched again.
    Table() = std::move(entries);
}

const std::string& Lang(std::string_view section, std::string_view key) {
    for (const TLanguageEntry& entry : Table())
        if (entry.Key == key && entry.Section == section) return entry.Text;
    // With asserts compiled out, an unknown key gives an empty text.
    assert(!"unknown language entry");
    static const std::string empty;
    return empty;
}

const std::vector<TLanguageEntry>& LanguageEntries() {
    return Table();
}

std::string MainMenuCaption(TMainMenu menu, std::string_view text) {
    const char* after = menu == TMainMenu::File ? "  " : "   ";
    return "  " + std::string(text) + after;
}

bool MainWindowAppliesTexts() {
    return !Lang("Main", "Menu_File").empty();
}

} // namespace lumavid

/*
 * Keeps the interface texts in one table, private to the process, whose rows follow the order of
 * LanguageDefaults. The table is built from the defaults on first use; LoadLanguageFile then
 * replaces only the Text of each row, and Lang hands out references into those rows. No lock
 * guards the table, so a load must not run while another thread looks texts up.
 */
#include "core/settings/Language.h"

#include "core/settings/IniFile.h"
#include "core/settings/LanguageDefaults.h"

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
    // Built by the first call, so a lookup made before any load already finds the defaults.
    static std::vector<TLanguageEntry> table = DefaultEntries();
    return table;
}

} // namespace

void LoadLanguageFile(const std::string& path) {
    std::vector<std::string> texts;
    texts.reserve(LanguageDefaults.size());
    try {
        const TIniFile ini(path);
        for (const TLanguageDefault& d : LanguageDefaults)
            texts.push_back(ini.ReadString(d.Section, d.Key, d.Default));
    } catch (...) {
        // An unreadable file gives the defaults; nothing is reported.
        texts.clear();
        // The exception may come after some texts were read; refilling the emptied vector keeps
        // exactly one text per default.
        for (const TLanguageDefault& d : LanguageDefaults)
            texts.emplace_back(d.Default);
    }
    // Assigned in place, so references returned by Lang stay valid.
    std::vector<TLanguageEntry>& table = Table();
    // Both vectors follow LanguageDefaults, so text i belongs to row i. Adding or removing rows
    // here would break the references already handed out.
    for (size_t i = 0; i < table.size(); ++i)
        table[i].Text = std::move(texts[i]);
}

const std::string& Lang(std::string_view section, std::string_view key) {
    for (const TLanguageEntry& entry : Table())
        if (entry.Key == key && entry.Section == section) return entry.Text;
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

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumavid {

// The interface texts (LanguageTable): one entry per section and key, each with a built-in English
// default. Filled by LoadLanguageFile at start-up and read-only afterwards, so reading from any
// thread is safe once loading is done.

struct TLanguageEntry {
    std::string_view Section;
    std::string_view Key;
    std::string_view Default;
    std::string Text; // the loaded text
};

// Reads every entry from the INI file at path. A missing section or key gives the default, a key
// present with an empty value gives an empty text. A missing or unreadable file gives all defaults;
// nothing is raised or reported. Calling it again starts from the defaults.
void LoadLanguageFile(const std::string& path);

// The text of section/key; the reference stays valid for the life of the program (a later
// LoadLanguageFile changes the text it refers to). Names are matched exactly as written in the
// table; an unknown pair is a programming error (assertion in debug builds, empty text otherwise).
const std::string& Lang(std::string_view section, std::string_view key);

// Every entry in table order.
const std::vector<TLanguageEntry>& LanguageEntries();

// The four top-level menus of the main window and their padded captions: File gets two blanks
// before and two after, Edit, Actions and Help two before and three after.
enum class TMainMenu { File, Edit, Actions, Help };
std::string MainMenuCaption(TMainMenu menu, std::string_view text);

// False when Main/Menu_File is empty: the main window then applies no texts at all and keeps its
// design texts (the other windows still apply theirs).
bool MainWindowAppliesTexts();

} // namespace lumavid

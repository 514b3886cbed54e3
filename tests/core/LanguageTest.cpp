/*
 * Checks the table of interface texts, how a language file overrides it, and that the shipped
 * English file agrees with it. The table is shared by the process: a load first puts back the
 * built-in defaults and then applies what the file holds. Lang returns a reference into the table,
 * so texts taken earlier change with a load. The fixture loads a missing file after each test,
 * which leaves the defaults for the next one.
 */
#include "core/settings/Language.h"

#include "base/TextEncoding.h"
#include "core/settings/IniFile.h"
#include "support/MediaFixtures.h"

#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace lumavid {
namespace {

using test::TTempFolder;

// Binary mode keeps line ends and UTF-16 bytes as they are given. Opening the file empties it, so
// a second write to the same path replaces the first.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override { LoadLanguageFile(FFolder.File("missing.lang")); }

    TTempFolder FFolder;
    // The folder above must be declared first, as this initializer uses it.
    std::string FPath = FFolder.File("Test.lang");
};

TEST_F(LanguageTest, BuiltInTableHasEverySectionAndExactDefaults) {
    LoadLanguageFile(FFolder.File("missing.lang"));
    std::map<std::string_view, int> perSection;
    std::set<std::pair<std::string_view, std::string_view>> names;
    for (const TLanguageEntry& e : LanguageEntries()) {
        ++perSection[e.Section];
        EXPECT_TRUE(names.insert({e.Section, e.Key}).second) << e.Section << "/" << e.Key;
        EXPECT_EQ(e.Text, e.Default) << e.Section << "/" << e.Key;
    }
    // The counts are exact, so whoever adds or removes an entry has to change the number of its
    // section here.
    EXPECT_EQ(perSection, (std::map<std::string_view, int>{{"Main", 79},
                                                           {"Dialog", 31},
                                                           {"Hint", 21},
                                                           {"Settings", 16},
                                                           {"Options", 26},
                                                           {"OutputSettings", 97},
                                                           {"AddFile", 4},
                                                           {"RunningMode", 4},
                                                           {"Saveas", 10},
                                                           {"Finished", 4}}));
    // The blanks around this text belong to it and must survive.
    EXPECT_EQ(Lang("Options", "Priority"), "  Priority in converting background   ");
    EXPECT_EQ(Lang("Dialog", "DirectXVer"),
              "The current version of DirectX installed on your computer is too low,\r\n\r\n"
              " you need to download and install version 9.0 or later");
    EXPECT_EQ(Lang("Dialog", "SaveProfile"),
              "The profile \" %s \" already exists. Do you want to overwrite it?");
    EXPECT_EQ(Lang("OutputSettings", "CropPad"), "Crop && Pad");
    EXPECT_EQ(Lang("Main", "Userdefined"), "User defined");
    // Death is demanded only where NDEBUG is not defined; in other builds the call simply runs.
    EXPECT_DEBUG_DEATH(Lang("Main", "NoSuchKey"), "unknown language entry");
}

// The English texts read as English: no misspelt words, no blank before a comma or a closing mark,
// no doubled blank inside a text (blanks around a whole text pad it in its control), and a stop
// the user asked for is not reported as a fault.
TEST_F(LanguageTest, EnglishTextsCarryNoMisspellings) {
    // These are written in lower case because each text is lowered before the search.
    const std::string_view faults[] = {
        "selete",      "orignal", "to converter", "can not", "abnormally", "users to stop",
        "is existing", " ,",      " !",           " ?",      "( ",         " )",
        "  "};
    for (const TLanguageEntry& e : LanguageEntries()) {
        const std::size_t first = e.Default.find_first_not_of(' ');
        // An empty or all-blank text has no first character to start from, and substr would throw
        // on that position.
        if (first == std::string_view::npos) continue;
        // The length is the last position plus one minus the first: for two blanks, Hi and one
        // blank that is 3 + 1 - 2 = 2.
        std::string text(e.Default.substr(first, e.Default.find_last_not_of(' ') + 1 - first));
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        for (std::string_view fault : faults)
            EXPECT_EQ(text.find(fault), std::string::npos)
                << e.Section << "/" << e.Key << ": \"" << e.Default << "\" has \"" << fault << "\"";
    }
}

TEST_F(LanguageTest, FileOverridesOnlyWhatItHolds) {
    // The first two bytes mark the text as UTF-16 little endian. Section and key are written in
    // another letter case than in the table and must still be found. The quotes in Open protect
    // the blanks inside them, while those outside are dropped.
    WriteBytes(FPath, "\xFF\xFE" + Utf8ToUtf16LE("[dialog]\r\ncaptionerror=Fehler\r\n"
                                                 "[Main]\r\nMenu_File=\r\nOpen= \" offen \" \r\n"));
    // The reference is taken before the load, so the check below fails if loading replaces the
    // stored strings instead of changing them in place.
    const std::string& caption = Lang("Dialog", "CaptionError");
    LoadLanguageFile(FPath);
    EXPECT_EQ(caption, "Fehler") << "a text taken earlier shows the loaded text";
    EXPECT_EQ(Lang("Main", "Menu_File"), "") << "present but empty is empty";
    EXPECT_FALSE(MainWindowAppliesTexts());
    EXPECT_EQ(Lang("Main", "Open"), " offen ");
    EXPECT_EQ(Lang("Dialog", "Exit"), "Exit");
    EXPECT_EQ(Lang("Hint", "PlayHint"), "Play the selected file in the list.");

    // This file has no byte order mark and plain line ends, and it is read as well.
    WriteBytes(FPath, "[Main]\nUserdefined=Eigene\n");
    LoadLanguageFile(FPath);
    EXPECT_EQ(Lang("Main", "Userdefined"), "Eigene");
    EXPECT_EQ(Lang("Dialog", "CaptionError"), "Error") << "a new load starts from the defaults";
    EXPECT_TRUE(MainWindowAppliesTexts());
}

TEST_F(LanguageTest, MissingOrUnreadableFileGivesDefaultsSilently) {
    // A real file is loaded first, so the defaults seen below must come from a reset and not from
    // a table that was never changed.
    WriteBytes(FPath, "[Main]\nMenu_File=X\n");
    LoadLanguageFile(FPath);
    ASSERT_EQ(Lang("Main", "Menu_File"), "X");
    // The second path is a folder: it exists, but cannot be read as a file.
    for (const std::string& path : {FFolder.File("missing.lang"), FFolder.Path().string()}) {
        EXPECT_NO_THROW(LoadLanguageFile(path)) << path;
        EXPECT_EQ(Lang("Main", "Menu_File"), "&File") << path;
    }
}

TEST_F(LanguageTest, MainMenuCaptionsArePadded) {
    // The padding is not uniform: File gets two blanks at its end, the other menus three.
    EXPECT_EQ(MainMenuCaption(TMainMenu::File, "&File"), "  &File  ");
    EXPECT_EQ(MainMenuCaption(TMainMenu::Edit, "&Edit"), "  &Edit   ");
    EXPECT_EQ(MainMenuCaption(TMainMenu::Actions, "&Actions"), "  &Actions   ");
    EXPECT_EQ(MainMenuCaption(TMainMenu::Help, "&Help"), "  &Help   ");
}

// The shipped English file holds every one-line default exactly; texts with line breaks cannot be
// stored in an INI value and are left to the built-in table.
TEST_F(LanguageTest, ShippedEnglishFileMatchesTheBuiltInTexts) {
    const TIniFile shipped(LUMAVID_SOURCE_DIR "/data/Languages/En.lang");
    size_t present = 0;
    for (const TLanguageEntry& e : LanguageEntries()) {
        const bool multiLine = e.Default.find_first_of("\r\n") != std::string_view::npos;
        const bool exists = shipped.ValueExists(e.Section, e.Key);
        // The check works both ways: a one-line text missing from the file fails, and so does a
        // text with line breaks that is present.
        EXPECT_EQ(exists, !multiLine) << e.Section << "/" << e.Key;
        if (exists) {
            EXPECT_EQ(shipped.ReadString(e.Section, e.Key, ""), e.Default)
                << e.Section << "/" << e.Key;
        }
        present += exists;
    }
    size_t keysInFile = 0;
    for (const std::string& section : shipped.ReadSections())
        keysInFile += shipped.ReadSection(section).size();
    // The loop above counted the table entries found in the file. As section and key pairs are
    // unique in the table, one unknown key in the file would make this total larger by one.
    EXPECT_EQ(keysInFile, present) << "no key that the program does not know";
}

} // namespace
} // namespace lumavid

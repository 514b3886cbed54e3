// Which language file the program offers and loads: the user's choice, else the language of the
// user's locale, else English.

#include "core/settings/LanguageChoice.h"

#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"
#include "support/Environment.h"
#include "support/FileBytes.h"
#include "support/MediaFixtures.h"
#include "support/PrivateHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;
using test::WriteBytes;

TEST(LanguageChoiceTest, PickTakesTheChoiceThenTheLocalesLanguageThenEnglish) {
    const std::vector<std::string> files = {"De.lang", "En.lang", "Pt.lang", "fr-CA.LANG",
                                            "pt_BR.lang"};
    struct Case {
        const char* chosen;
        const char* locale;
        const char* expected;
    };
    // The charset and modifier are cut off first, then language and country are looked for, then
    // the language alone. So pt_BR.UTF-8 finds pt_BR.lang and pt_PT falls back to Pt.lang. Letter
    // case and the choice of dash or underscore do not matter: fr_CA finds fr-CA.LANG. A file for
    // another country is no match, so fr_FR ends at English.
    const Case cases[] = {
        {"Pt.lang", "de_DE.UTF-8", "Pt.lang"},
        {"", "de_DE.UTF-8", "De.lang"},
        {"", "de_AT.ISO-8859-15@euro", "De.lang"},
        {"", "de", "De.lang"},
        {"Gone.lang", "de_CH.UTF-8", "De.lang"}, // a chosen file that was removed
        {"", "pt_BR.UTF-8", "pt_BR.lang"},
        {"", "pt_PT.UTF-8", "Pt.lang"},
        {"", "fr_CA.UTF-8", "fr-CA.LANG"},
        {"", "fr_FR.UTF-8", "En.lang"},
        {"", "C.UTF-8", "En.lang"},
        {"", "POSIX", "En.lang"},
        {"", "", "En.lang"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickLanguageFile(files, c.chosen, c.locale), c.expected)
            << "chosen '" << c.chosen << "', locale '" << c.locale << "'";
    EXPECT_EQ(PickLanguageFile({}, "De.lang", "de_DE.UTF-8"), "En.lang")
        << "without files the English file is named (its texts are the built-in ones)";
}

TEST(LanguageChoiceTest, MessagesLocaleFollowsThePrecedenceOfTheEnvironment) {
    test::TEnvironment environment;
    // The variables are set from the weakest to the strongest, LANG, LC_MESSAGES, LC_ALL, so each
    // step shows the new one overruling those before it.
    environment.Set("LC_ALL", std::nullopt);
    environment.Set("LC_MESSAGES", std::nullopt);
    environment.Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(MessagesLocale(), "de_DE.UTF-8");
    environment.Set("LC_MESSAGES", "fr_FR.UTF-8");
    EXPECT_EQ(MessagesLocale(), "fr_FR.UTF-8");
    environment.Set("LC_ALL", "");
    EXPECT_EQ(MessagesLocale(), "fr_FR.UTF-8") << "an empty variable counts as unset";
    environment.Set("LC_ALL", "pt_BR.UTF-8");
    EXPECT_EQ(MessagesLocale(), "pt_BR.UTF-8");
}

// A program folder with an English and a German file, and a home of the test's own.
class ProgramLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This makes a folder whose name ends in .lang, which must not be offered as a language
        // file. It also creates the Languages folder that the writes below need.
        fs::create_directories(FFolder.File("program/Languages/Sub.lang"));
        WriteBytes(FFolder.File("program/Languages/En.lang"), "[Main]\nMenu_File=&File\n");
        WriteBytes(FFolder.File("program/Languages/De.lang"), "[Main]\nMenu_File=&Datei\n");
        WriteBytes(FFolder.File("program/Languages/notes.txt"), "");
        SetAppPath(FFolder.File("program"));
        // Both variables outrank LANG, which the tests set, so a value from the user's own
        // environment would decide the result.
        FEnvironment.Set("LC_ALL", std::nullopt);
        FEnvironment.Set("LC_MESSAGES", std::nullopt);
    }
    // The loaded texts are shared by the whole process, so German ones must not be left behind for
    // later tests.
    void TearDown() override { LoadLanguageFile(""); }

    // Declared before the home, whose path is made from this folder.
    test::TTempFolder FFolder;
    test::TPrivateHome FHome{FFolder.Path() / "home"};
    test::TEnvironment FEnvironment;
};

TEST_F(ProgramLanguageTest, TheLanguageFolderOffersItsLangFiles) {
    EXPECT_EQ(LanguageFolder(), FFolder.File("program") + "/Languages/");
    // The list is sorted and leaves out both notes.txt and the folder Sub.lang.
    EXPECT_EQ(FindLanguageFiles(LanguageFolder()),
              (std::vector<std::string>{"De.lang", "En.lang"}));
    EXPECT_TRUE(FindLanguageFiles(FFolder.File("missing")).empty());
}

TEST_F(ProgramLanguageTest, TheStoredChoiceComesBeforeTheSystemLanguage) {
    FEnvironment.Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(ReadLanguageChoice(), "") << "a first start has no choice";
    EXPECT_EQ(LoadProgramLanguage(ReadLanguageChoice()), "De.lang");
    EXPECT_EQ(Lang("Main", "Menu_File"), "&Datei");

    // The choice goes through the options file in the private home, so it is read back as on a
    // later start. It now wins although LANG still asks for German.
    WriteOptionString("Language", "En.lang");
    EXPECT_EQ(LoadProgramLanguage(ReadLanguageChoice()), "En.lang");
    EXPECT_EQ(Lang("Main", "Menu_File"), "&File");

    // This locale names no language. A given choice still loads German, and without a choice
    // English is loaded again and replaces the German texts.
    FEnvironment.Set("LANG", "C.UTF-8");
    EXPECT_EQ(LoadProgramLanguage("De.lang"), "De.lang");
    EXPECT_EQ(LoadProgramLanguage(""), "En.lang");
    EXPECT_EQ(Lang("Main", "Menu_File"), "&File");
}

} // namespace
} // namespace lumavid

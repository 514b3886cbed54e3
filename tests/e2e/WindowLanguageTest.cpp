// The language of the windows as a person meets it: the language files of the program folder are
// offered in Options, the one chosen changes the main window at once and stays for the next
// start, and until one is chosen the language the desktop runs in picks its file.

#include "app/window/MainMenus.h"
#include "core/settings/LanguageChoice.h"
#include "e2e/UserSession.h"
#include "support/Environment.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace lumavid::e2e {
namespace {

// A few texts of the main window and of the Options dialog in German.
constexpr const char* kGerman = "[Main]\n"
                                "Menu_File=&Datei\n"
                                "Menu_Edit=&Bearbeiten\n"
                                "Menu_Edit_Remove=&Entfernen\n"
                                "[Options]\n"
                                "Title=Einstellungen\n"
                                "Language=Sprache:\n"
                                "SystemLanguage=Sprache des Systems\n";

class WindowLanguageTest : public TUserSession {
protected:
    void SetUp() override {
        TUserSession::SetUp();
        QFile file(ProgramFolder() + "Languages/De.lang");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kGerman);
        FEnvironment.Set("LC_ALL", std::nullopt);
        FEnvironment.Set("LC_MESSAGES", std::nullopt);
        FEnvironment.Set("LANG", "C.UTF-8");
    }

    // The captions of the menu bar as they read.
    QStringList MenuTitles() {
        QStringList titles;
        for (QAction* menu : Window().menuBar()->actions())
            titles << menu->text().remove('&').trimmed();
        return titles;
    }

    // Opens Options, picks entry in the list named "Language" (in the language then shown) and
    // presses OK; returns the entries the list offered.
    QStringList ChooseLanguage(const QString& label, const QString& entry) {
        QStringList offered;
        bool answered = false;
        OnDialog([&](QDialog& dialog) {
            answered = true;
            QComboBox* list = nullptr;
            for (QLabel* caption : dialog.findChildren<QLabel*>())
                if (caption->text() == label) list = qobject_cast<QComboBox*>(caption->buddy());
            QPushButton* ok = nullptr;
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == "OK") ok = button;
            if (!list || !ok) {
                ADD_FAILURE() << "no list named " << label.toStdString() << " or no OK button";
                return dialog.reject();
            }
            for (int i = 0; i < list->count(); ++i)
                offered << list->itemText(i);
            list->setCurrentIndex(list->findText(entry));
            EXPECT_EQ(list->currentText(), entry);
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        Click(Window().Controls().btnOptions);
        OnDialog({});
        EXPECT_TRUE(answered) << "the Options dialog did not come up";
        return offered;
    }

    test::TEnvironment FEnvironment;
};

TEST_F(WindowLanguageTest, AFileChosenInOptionsChangesTheWindowAtOnceAndForTheNextStart) {
    EXPECT_EQ(MenuTitles().first(), "File");

    const QStringList offered = ChooseLanguage("Language:", "Deutsch");
    EXPECT_EQ(offered, (QStringList{"System language", "Deutsch", "English"}));
    EXPECT_EQ(MenuTitles().mid(0, 2), (QStringList{"Datei", "Bearbeiten"}));
    EXPECT_EQ(Window().Controls().btnRemove->text(), "&Entfernen");
    EXPECT_EQ(Window().Controls().btnOptions->accessibleName(), "Einstellungen");
    EXPECT_EQ(ReadLanguageChoice(), "De.lang");

    RestartWindow();
    EXPECT_EQ(MenuTitles().first(), "Datei") << "the choice holds on the next start";

    ChooseLanguage("Sprache:", "Sprache des Systems");
    EXPECT_EQ(MenuTitles().first(), "File") << "the system's language has no file of its own";
    EXPECT_EQ(ReadLanguageChoice(), "");
}

TEST_F(WindowLanguageTest, WithoutAChoiceTheDesktopsLanguagePicksItsFile) {
    FEnvironment.Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(MenuTitles().first(), "Datei");
    EXPECT_EQ(Window().Controls().btnRemove->text(), "&Entfernen");

    FEnvironment.Set("LANG", "fr_FR.UTF-8");
    RestartWindow();
    EXPECT_EQ(MenuTitles().first(), "File") << "no French file: English";

    FEnvironment.Set("LC_MESSAGES", "de_AT.UTF-8");
    RestartWindow();
    EXPECT_EQ(MenuTitles().first(), "Datei") << "the messages locale comes before LANG";
}

} // namespace
} // namespace lumavid::e2e

// The main window worked with the keyboard alone: every key goes to the widget that has the focus,
// as it does for a person who uses no pointer.

#include "app/AccessibilityAudit.h"
#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "app/list/ListCommands.h"
#include "app/list/RenameEditor.h"
#include "app/settings/MainSet.h"
#include "app/settings/Welcome.h"
#include "app/window/MainMenus.h"
#include "core/settings/AppPaths.h"
#include "e2e/UserSession.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

namespace lumavid::e2e {
namespace {

class KeyboardTest : public TUserSession {
protected:
    // Two clips listed, and the window active again once the file dialog has gone (as the window
    // manager makes it).
    void ListTwoClips() {
        AddFiles(
            {MakeInput("beach.mp4", PhoneClip(0.5)), MakeInput("harbour.mkv", PhoneClip(0.5))});
        ASSERT_EQ(RowCount(), 2);
        ActivateWindow();
    }

    void ActivateWindow() {
        Window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    }

    static QWidget* Focused() { return QApplication::focusWidget(); }

    // A key pressed where the focus is (the active window when nothing in it has the focus).
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = Focused() ? Focused() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QTest::keyClick(target, key, modifiers);
    }

    // A main menu entry chosen by its letters: Alt with the menu's letter, then the entry's.
    void ChooseFromMenu(Qt::Key menuLetter, Qt::Key entryLetter) {
        Press(menuLetter, Qt::AltModifier);
        ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000))
            << "the menu did not open";
        QTest::keyClick(QApplication::activePopupWidget(), entryLetter);
    }

    // Tab pressed until control has the focus; false when a round of the window never reaches it.
    bool TabTo(QWidget* control) {
        for (int presses = 0; presses < 60 && Focused() != control; ++presses)
            Press(Qt::Key_Tab);
        return Focused() == control;
    }

    QTableView* List() { return Window().Controls().lvFiles; }
    static std::string WithoutAmpersand(const QAction* entry) {
        return QString(entry->text()).remove('&').toStdString();
    }
};

TEST_F(KeyboardTest, TabLeavesTheFileListAndGoesRoundTheWholeWindow) {
    ListTwoClips();
    TMainControls& c = Window().Controls();
    SelectRow(0);
    ASSERT_EQ(Focused(), List());
    const QModelIndex cell = List()->currentIndex();
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(List()->currentIndex(), cell) << "Ctrl+Tab moved within the list";

    Press(Qt::Key_Tab);
    EXPECT_NE(Focused(), List()) << "Tab stayed in the list";
    EXPECT_EQ(List()->currentIndex(), cell) << "Tab moved within the list";

    QSet<QWidget*> reached;
    for (int presses = 0; presses < 60 && Focused() != List(); ++presses) {
        reached << Focused();
        Press(Qt::Key_Tab);
    }
    EXPECT_EQ(Focused(), List()) << "Tab did not come round to the list";
    for (QWidget* control :
         std::initializer_list<QWidget*>{c.btnAdd, c.btnOptions, c.btnRemove, c.cbxProfile1,
                                         c.cbxProfile2, c.btnSettings, c.btnStart})
        EXPECT_TRUE(reached.contains(control))
            << "Tab never reaches " << control->accessibleName().toStdString() << " "
            << control->metaObject()->className();

    Press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), c.btnOptions) << "Shift+Tab goes back to the control before the list";
}

TEST_F(KeyboardTest, AboutClosesWithEscapeEnterOrSpaceAndGivesItsVersionAsText) {
    for (Qt::Key closing : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        ActivateWindow(); // the window manager's part once the box has gone
        ChooseFromMenu(Qt::Key_H, Qt::Key_A);
        QPointer<TfrmWelcome> about;
        ASSERT_TRUE(WaitUntil(
            [&] { return (about = qobject_cast<TfrmWelcome*>(QApplication::activeWindow())); },
            3000))
            << "the About box did not take the keyboard";
        bool versionRead = false;
        for (QLabel* label : about->findChildren<QLabel*>()) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
            versionRead = versionRead || (label->isVisible() && read &&
                                          read->text(QAccessible::Name) == "Version: 1.70.309");
        }
        EXPECT_TRUE(versionRead) << "no label gives the version";

        Press(closing);
        EXPECT_TRUE(WaitUntil([&] { return about.isNull(); }, 3000))
            << "key " << closing << " did not close the About box";
    }
}

TEST_F(KeyboardTest, OptionsOpensFromTheEditMenuByItsLetters) {
    ActivateWindow();
    QString opened;
    OnDialog([&](QDialog& dialog) {
        if (!qobject_cast<TfrmMainSet*>(&dialog)) return;
        opened = dialog.windowTitle();
        dialog.reject();
    });
    ChooseFromMenu(Qt::Key_E, Qt::Key_O);
    ASSERT_TRUE(WaitUntil([&] { return !opened.isEmpty(); }, 5000))
        << "Edit > Options did not open the program options";
    EXPECT_EQ(opened.toStdString(), "Options");
    EXPECT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 3000));
}

// Ctrl+Home moves the focus to the first row; the selection comes along, so Delete removes the
// row the focus (and a screen reader) is on.
TEST_F(KeyboardTest, DeleteRemovesTheRowTheFocusWasMovedToByKeys) {
    ListTwoClips();
    const std::string first = Cell(0, 0).toStdString();
    const std::string second = Cell(1, 0).toStdString();
    SelectRow(1);
    ASSERT_EQ(Focused(), List());

    Press(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(List()->currentIndex().row(), 0);
    const QModelIndexList selected = List()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 0) << "the selection stayed behind the focus";

    Press(Qt::Key_Delete);
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Cell(0, 0).toStdString(), second) << first << " should have been removed";
}

// Each common key, read from its menu entry as the menu shows it, does what the entry does: the
// list's keys on the row that has the focus, the others anywhere in the window.
TEST_F(KeyboardTest, TheKeysShownInTheMenusDoWhatTheirEntriesDo) {
    ListTwoClips();
    const std::string harbour = Cell(1, 0).toStdString();
    const std::string added = MakeInput("quay.mov", PhoneClip(0.5));
    ASSERT_TRUE(QFile::copy(LUMAVID_SOURCE_DIR "/data/Help.html",
                            QString::fromStdString(AppPath()) + "Help.html"));
    bool edited = false;
    OnDialog([&](QDialog& dialog) {
        if (!qobject_cast<TfrmOption*>(&dialog)) return;
        edited = true;
        dialog.reject();
    });
    TMainMenus& m = Window().Menus();
    QLineEdit* renameEditor = Window().ListCommands()->RenameEditor().Editor();
    struct TKeyCase {
        QAction* Entry;
        const char* Shown;
        int FocusedRow; // -1: the focus stays where the previous key left it
        std::function<bool()> Done;
    };
    const TKeyCase cases[] = {
        {m.MainMenuRename, "F2", 0,
         [&] { return renameEditor->isVisible() && Focused() == renameEditor; }},
        {m.menuEdit, "Return", 1, [&] { return edited; }},
        {m.menuMainRemove, "Del", 0,
         [&] { return RowCount() == 1 && Cell(0, 0).toStdString() == harbour; }},
        {m.menuAddFiles, "Ctrl+O", -1, [&] { return RowCount() == 2; }},
        {m.menuHelpcontent, "F1", -1, [&] { return Said("Help.html could not be opened"); }},
    };
    for (const TKeyCase& c : cases) {
        const QKeySequence key = c.Entry->shortcut();
        const std::string shown = key.toString(QKeySequence::NativeText).toStdString();
        EXPECT_EQ(shown, c.Shown) << WithoutAmpersand(c.Entry);
        ActivateWindow();
        if (c.FocusedRow >= 0) SelectRow(c.FocusedRow);
        if (c.Entry == m.menuAddFiles) AnswerNextFileDialog({QString::fromStdString(added)});
        ASSERT_FALSE(key.isEmpty()) << WithoutAmpersand(c.Entry) << " has no key";
        QTest::keySequence(Focused() ? Focused() : QApplication::activeWindow(), key);
        EXPECT_TRUE(WaitUntil(c.Done, 5000))
            << shown << " did not do " << WithoutAmpersand(c.Entry);
    }
}

// The keyboard stays where the person works: on Add once the files it added are listed, and on
// Start once the run it started is over and its message has been read.
TEST_F(KeyboardTest, TheFocusComesBackToTheButtonPressedOnceItsWorkIsDone) {
    ActivateWindow();
    TMainControls& c = Window().Controls();
    ASSERT_TRUE(TabTo(c.btnAdd));
    AnswerNextFileDialog({QString::fromStdString(MakeInput("beach.mp4", PhoneClip(0.5)))});
    // Space opens the button's menu, whose entry "&Add file(s)..." its letter takes.
    QTimer menuAnswer;
    QObject::connect(&menuAnswer, &QTimer::timeout, [&] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menuAnswer.stop();
            QTest::keyClick(menu, Qt::Key_A);
        }
    });
    menuAnswer.start(20);
    Press(Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return RowCount() == 1 && c.btnAdd->isEnabled(); }));
    ActivateWindow();
    EXPECT_EQ(Focused(), c.btnAdd)
        << "the focus went on to " << (Focused() ? Focused()->accessibleName().toStdString() : "");

    ASSERT_TRUE(TabTo(c.btnStart));
    Press(Qt::Key_Space);
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_TRUE(Said("completed")) << BoxTexts().join('\n').toStdString();
    ActivateWindow();
    EXPECT_EQ(Focused(), c.btnStart)
        << "the focus went on to " << (Focused() ? Focused()->accessibleName().toStdString() : "");
}

// The output folder is chosen with the keys alone: Tab to the field, Space opens the folder
// dialog, and the files added from then on are converted into the folder chosen.
TEST_F(KeyboardTest, TheOutputFolderIsChosenWithTheKeysAndTheRunWritesThere) {
    ActivateWindow();
    const std::string chosen = Temp.File("chosen by keys");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(chosen)));
    TMainControls& c = Window().Controls();
    ASSERT_TRUE(TabTo(c.edOutPath));
    AnswerNextFileDialog({QString::fromStdString(chosen)});
    Press(Qt::Key_Space);
    ASSERT_TRUE(
        WaitUntil([&] { return c.edOutPath->text() == QString::fromStdString(chosen); }, 5000))
        << "the field shows " << c.edOutPath->text().toStdString();
    ListTwoClips();
    ASSERT_TRUE(TabTo(c.btnStart));
    Press(Qt::Key_Space);
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(FinalNames(chosen).size(), 2u) << BoxTexts().join('\n').toStdString();
}

// In the edit dialog Ctrl+Tab and Ctrl+Page Down turn to the next page and Ctrl+Shift+Tab and
// Ctrl+Page Up back, wherever the focus is; on the preview slider an arrow moves one picture and
// Shift with an arrow one second.
TEST_F(KeyboardTest, TheEditDialogsPagesAndPreviewAreWorkedWithKeys) {
    test::TMediaSpec phone = PhoneClip(4); // 90000/2999: a picture every 33.3 ms
    AddFiles({MakeInput("beach.mp4", phone)});
    ASSERT_EQ(RowCount(), 1);
    ActivateWindow();
    SelectRow(0);
    bool worked = false;
    OnDialog([&](QDialog& dialog) {
        auto* edit = qobject_cast<TfrmOption*>(&dialog);
        if (edit == nullptr) return;
        worked = true;
        dialog.activateWindow(); // the window manager's part
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
        TOptionControls& c = edit->Controls();
        QTabWidget* pages = c.PageControl;
        c.btnOk->setFocus(); // outside the pages
        const std::pair<QKeyCombination, int> turns[] = {
            {Qt::CTRL | Qt::Key_Tab, 1},
            {Qt::CTRL | Qt::Key_PageDown, 2},
            {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 1},
            {Qt::CTRL | Qt::Key_PageUp, 0},
            {Qt::CTRL | Qt::Key_PageUp, pages->count() - 1},
        };
        for (const auto& [key, page] : turns) {
            QTest::keyClick(dialog.focusWidget(), key.key(), key.keyboardModifiers());
            EXPECT_EQ(pages->currentIndex(), page) << QKeySequence(key).toString().toStdString();
        }
        pages->setCurrentIndex(0);
        c.trcPreview->setFocus();
        const std::int64_t frame = 33'322; // µs of one picture at 90000/2999
        QTest::keyClick(c.trcPreview, Qt::Key_Right);
        EXPECT_NEAR(double(edit->CurrentPTS()), double(frame), 2000);
        QTest::keyClick(c.trcPreview, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_NEAR(double(edit->CurrentPTS()), double(frame + 1'000'000), frame);
        QTest::keyClick(c.trcPreview, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_NEAR(double(edit->CurrentPTS()), double(frame), frame);
        dialog.reject();
    });
    Press(Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return worked; }, 10000)) << "Enter did not open the edit dialog";
}

// F2 opens the rename field where a screen reader finds it, focused and named for the column;
// the name typed and Enter become the output's name.
TEST_F(KeyboardTest, ARenameByKeysIsReadOutAndNamesTheOutput) {
    ListTwoClips();
    SelectRow(0);
    Press(Qt::Key_F2);
    QLineEdit* editor = Window().ListCommands()->RenameEditor().Editor();
    ASSERT_TRUE(WaitUntil([&] { return Focused() == editor; }, 3000));
    QAccessibleInterface* field =
        test::FindAccessible(Window(), QAccessible::EditableText, "Output File");
    ASSERT_NE(field, nullptr) << "the tree has no field named \"Output File\"";
    EXPECT_TRUE(field->state().focused);
    EXPECT_EQ(field->text(QAccessible::Value), editor->text());

    Press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "sunrise");
    Press(Qt::Key_Return);
    ASSERT_TRUE(StartAndWait());
    const auto names = FinalNames(OutputFolder());
    EXPECT_EQ(std::count(names.begin(), names.end(), "sunrise.mp4"), 1)
        << ::testing::PrintToString(names);
}

} // namespace
} // namespace lumavid::e2e

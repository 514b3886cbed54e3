/*
 * Fills the window's menu bar and creates the separate pop-up menus, keeping a pointer to each
 * menu and action in public members through which other classes reach them. The constructor builds
 * the bar first and the pop-ups second. Most entries go through Command and wait, disabled, for
 * the class that handles them, while Exit and the after-done entries are added enabled. Once
 * built, the menus are not changed here; AfterDoneEntry only looks up an entry by its position.
 */
#include "app/window/MainMenus.h"

#include <QKeySequence>
#include <QMenuBar>

namespace lumavid {

namespace {

// A command whose handler is attached later: disabled until then.
QAction* Command(QMenu* menu, const QString& text) {
    // The menu becomes the action's parent, so the action is deleted with its menu and the stored
    // pointer must not be deleted separately.
    QAction* action = menu->addAction(text);
    action->setEnabled(false);
    return action;
}

// A command of the file list whose keys act only while the list has the keyboard focus (the list
// takes the action, see TListCommands); the main menu shows the first key beside the entry.
void ListKeys(QAction* action, const QList<QKeySequence>& keys) {
    action->setShortcuts(keys);
    // With Qt's default window-wide context, Delete or Enter would trigger the list's command even
    // while another control, such as a text field, has the focus.
    action->setShortcutContext(Qt::WidgetShortcut);
}

// Adds a checkable entry and stores mode in it as data. AfterDoneEntry finds entries by their
// place in the group, so calls must come in ascending order of mode, starting at 0 and leaving no
// gap.
QAction* AfterDone(QMenu* menu, QActionGroup* group, const QString& text, int mode) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setData(mode);
    group->addAction(action);
    return action;
}

} // namespace

// The bar's menus are children of menuBar and the pop-ups children of window. This object deletes
// none of them, and its pointers are usable only as long as those two live.
TMainMenus::TMainMenus(QMenuBar* menuBar, QWidget* window) {
    BuildMainMenu(menuBar, window);
    BuildPopupMenus(window);
}

void TMainMenus::BuildMainMenu(QMenuBar* menuBar, QWidget* window) {
    // The ampersand marks the letter that opens the menu together with Alt; the spaces only pad
    // the title.
    MainMenuFile = menuBar->addMenu("  &File  ");
    menuAddFiles = Command(MainMenuFile, "&Add file(s)...");
    menuAddfolder2 = Command(MainMenuFile, "Add &folder (without subfolders)...");
    // Each letter may mark one entry of a menu, and A and F are already taken here, so the mark
    // moves inside the word.
    menuAddfolder1 = Command(MainMenuFile, "A&dd folder (with subfolders)...");
    menuAddFiles->setShortcut(QKeySequence::Open);
    MainMenuFile->addSeparator();
    menuOpenfolder = Command(MainMenuFile, "&Open output folder");
    MainMenuFile->addSeparator();
    MainMenuExit = MainMenuFile->addAction("E&xit");

    MainMenuEdit = menuBar->addMenu("  &Edit   ");
    menuEdit = Command(MainMenuEdit, "&Edit");
    MainMenuEdit->addSeparator();
    menuMainRemove = Command(MainMenuEdit, "&Remove");
    menuMainClear = Command(MainMenuEdit, "&Clear");
    MainMenuEdit->addSeparator();
    menuUp = Command(MainMenuEdit, "&Up");
    menuDown = Command(MainMenuEdit, "Do&wn");
    MainMenuEdit->addSeparator();
    MainMenuRename = Command(MainMenuEdit, "Re&name");
    // Qt tells the main Enter key (Key_Return) from the keypad's (Key_Enter), so both are listed;
    // Return stands first and is the one shown in the menu.
    ListKeys(menuEdit, {Qt::Key_Return, Qt::Key_Enter});
    ListKeys(menuMainRemove, {Qt::Key_Delete});
    ListKeys(MainMenuRename, {Qt::Key_F2});
    MainMenuEdit->addSeparator();
    menuOptions = Command(MainMenuEdit, "&Options...");

    MainMenuActions = menuBar->addMenu("  &Actions   ");
    menuStart = Command(MainMenuActions, "&Start");
    menuMainStopAll = Command(MainMenuActions, "St&op All");
    menuMainStopSelected = Command(MainMenuActions, "Stop S&elected");
    menuPause = Command(MainMenuActions, "&Pause");
    menuResume = Command(MainMenuActions, "&Resume");
    MainMenuActions->addSeparator();
    menuAfterDone = MainMenuActions->addMenu("After Conversion Done");
    // The group makes the entries exclusive but does not own them: they belong to the submenu, the
    // group to the window.
    AfterDoneGroup = new QActionGroup(window);
    // Checking one entry unchecks the one before. None is checked here, so the group's
    // checkedAction() is null until a caller checks an entry.
    AfterDoneGroup->setExclusive(true);
    menuACDNoAction = AfterDone(menuAfterDone, AfterDoneGroup, "No Action", 0);
    menuACDOpenOutputFolder = AfterDone(menuAfterDone, AfterDoneGroup, "Open Output Folder", 1);
    menuACDExit = AfterDone(menuAfterDone, AfterDoneGroup, "Exit", 2);
    menuACDShutDown = AfterDone(menuAfterDone, AfterDoneGroup, "Shut Down", 3);
    menuACDHibernate = AfterDone(menuAfterDone, AfterDoneGroup, "Hibernate", 4);
    menuACDStandBy = AfterDone(menuAfterDone, AfterDoneGroup, "Stand By", 5);

    MainMenuHelp = menuBar->addMenu("  &Help   ");
    menuHelpcontent = Command(MainMenuHelp, "&Help Content");
    menuHelpcontent->setShortcut(QKeySequence::HelpContents);
    menuSupport = Command(MainMenuHelp, "&Support");
    // The action still exists while hidden, so code that uses the pointer needs no null test.
    menuSupport->setVisible(false);
    menuCheckforupdates = Command(MainMenuHelp, "&Check for updates");
    menuProductPage = Command(MainMenuHelp, "&Product Page");
    MainMenuHelp->addSeparator();
    menuAbout = Command(MainMenuHelp, "&About");
}

// The pop-ups repeat labels of the menu bar but hold actions of their own. Enabling or connecting
// one copy leaves the other as it was, so a new copy also has to be added to the lists in
// TWindowStatus::Show.
void TMainMenus::BuildPopupMenus(QWidget* window) {
    popupMenuAdd = new QMenu(window);
    pupmenuAddfiles = Command(popupMenuAdd, "&Add file(s)...");
    pupmenuAddfolder2 = Command(popupMenuAdd, "Add &folder (without subfolders)...");
    pupmenuAddfolder1 = Command(popupMenuAdd, "A&dd folder (with subfolders)...");

    popupMenuList = new QMenu(window);
    pupmenuAddfiles1 = Command(popupMenuList, "&Add file(s)...");
    pupmenuAddfolder4 = Command(popupMenuList, "Add &folder (without subfolders)...");
    pupmenuAddfolder3 = Command(popupMenuList, "A&dd folder (with subfolders)...");
    popupMenuList->addSeparator();
    pupmenuEdit = Command(popupMenuList, "&Edit");
    pupmenuRemove = Command(popupMenuList, "&Remove");
    pupmenuClear = Command(popupMenuList, "&Clear");
    popupMenuList->addSeparator();
    pupmenuUp = Command(popupMenuList, "&Up");
    pupmenuDown = Command(popupMenuList, "Do&wn");
    pupmenuRename = Command(popupMenuList, "Re&name");

    popupMenuStop = new QMenu(window);
    menuStopAll = Command(popupMenuStop, "St&op All");
    menuStopSelected = Command(popupMenuStop, "Stop S&elected");

    pupmenuSnapshop = new QMenu(window);
    pupmenuOpenfolder = Command(pupmenuSnapshop, "&Open output folder");
    pupmenuSelectImageFolder = Command(pupmenuSnapshop, "&Select output folder");
}

QAction* TMainMenus::AfterDoneEntry(int mode) const {
    const QList<QAction*> entries = AfterDoneGroup->actions();
    // Position equals mode because BuildMainMenu adds the entries in that order: 3 gives Shut
    // Down, while -1 and 6 fall outside the six entries and give nullptr.
    return mode >= 0 && mode < entries.size() ? entries[mode] : nullptr;
}

} // namespace lumavid

#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMenu>

class QMenuBar;

namespace lumavid {

// The main menu and the pop-up menus of the main window. Entries whose commands belong to the
// list, the driver, the previews or the help start disabled; the classes that implement them
// connect and enable them. File > Exit and the "After Conversion Done" entries work from the
// start. The common commands have their keys: Ctrl+O adds files, F1 opens the help, and in the
// file list Enter edits, Delete removes and F2 renames; a disabled entry's key does nothing.
class TMainMenus {
public:
    // Builds the menus into the window's menu bar; the menus and actions are owned by the window.
    TMainMenus(QMenuBar* menuBar, QWidget* window);

    // The entry of the "After Conversion Done" submenu whose position is mode (0 to 5), or
    // nullptr for a value outside that range.
    QAction* AfterDoneEntry(int mode) const;

    QMenu* MainMenuFile;
    QAction* menuAddFiles;
    QAction* menuAddfolder2; // without subfolders
    QAction* menuAddfolder1; // with subfolders
    QAction* menuOpenfolder;
    QAction* MainMenuExit;

    QMenu* MainMenuEdit;
    QAction* menuEdit;
    QAction* menuMainRemove;
    QAction* menuMainClear;
    QAction* menuUp;
    QAction* menuDown;
    QAction* MainMenuRename;
    QAction* menuOptions; // the program options, as the Options button of the header

    QMenu* MainMenuActions;
    QAction* menuStart;
    QAction* menuMainStopAll;
    QAction* menuMainStopSelected;
    QAction* menuPause;
    QAction* menuResume;
    QMenu* menuAfterDone;
    QActionGroup* AfterDoneGroup; // exclusive; each entry carries its mode as data
    QAction* menuACDNoAction;
    QAction* menuACDOpenOutputFolder;
    QAction* menuACDExit;
    QAction* menuACDShutDown;
    QAction* menuACDHibernate;
    QAction* menuACDStandBy;

    QMenu* MainMenuHelp;
    QAction* menuHelpcontent;
    QAction* menuSupport; // exists, never shown
    QAction* menuCheckforupdates;
    QAction* menuProductPage;
    QAction* menuAbout;

    // The drop-down of the Add button.
    QMenu* popupMenuAdd;
    QAction* pupmenuAddfiles;
    QAction* pupmenuAddfolder2;
    QAction* pupmenuAddfolder1;

    // The context menu of the file list.
    QMenu* popupMenuList;
    QAction* pupmenuAddfiles1;
    QAction* pupmenuAddfolder4; // without subfolders
    QAction* pupmenuAddfolder3; // with subfolders
    QAction* pupmenuEdit;
    QAction* pupmenuRemove;
    QAction* pupmenuClear;
    QAction* pupmenuUp;
    QAction* pupmenuDown;
    QAction* pupmenuRename;

    // The drop-down of the Stop button, also the list's context menu while converting.
    QMenu* popupMenuStop;
    QAction* menuStopAll;
    QAction* menuStopSelected;

    // The drop-down of the snapshot-folder button of the preview.
    QMenu* pupmenuSnapshop;
    QAction* pupmenuOpenfolder;
    QAction* pupmenuSelectImageFolder;

private:
    void BuildMainMenu(QMenuBar* menuBar, QWidget* window);
    void BuildPopupMenus(QWidget* window);
};

} // namespace lumavid

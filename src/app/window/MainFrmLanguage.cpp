// The main window's interface texts.

#include "app/list/FilesModel.h"
#include "app/window/MainFrm.h"
#include "app/window/MainLayout.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"

#include <QRegularExpression>

namespace lumavid {

namespace {

// Every call looks the key up again, so a text follows whichever language is loaded at that moment
// and nothing has to be cleared when the language changes.
QString Main(std::string_view key) {
    return QString::fromStdString(Lang("Main", key));
}
QString Hint(std::string_view key) {
    return QString::fromStdString(Lang("Hint", key));
}
QString Options(std::string_view key) {
    return QString::fromStdString(Lang("Options", key));
}

// A caption as assistive tools read it: "&" marks the accelerator letter, "&&" is a literal "&".
QString Spoken(QString caption) {
    // The pattern takes "&" together with the one character after it and keeps only that
    // character. "&Edit" becomes "Edit", and "A && B" becomes "A & B", because the search goes on
    // after the second "&". A lone "&" at the very end has nothing after it and stays.
    static const QRegularExpression accelerator("&(.)");
    return caption.replace(accelerator, "\\1");
}

// One command can stand in several menus as separate actions. Giving them their text in one call
// keeps their wording identical.
void SetText(std::initializer_list<QAction*> actions, const QString& text) {
    for (QAction* action : actions)
        action->setText(text);
}

// A menu title goes through MainMenuCaption together with the menu it belongs to, while the
// entries take the language text as it is. A new top-level menu therefore needs its own TMainMenu
// value as well as a key.
void SetMenuTitle(QMenu* menu, TMainMenu which, std::string_view key) {
    menu->setTitle(QString::fromStdString(MainMenuCaption(which, Lang("Main", key))));
}

// Only texts and titles change here; handlers and enabled states stay as they are, so the function
// can run again at each change of language.
void ApplyMenuTexts(TMainMenus& m) {
    SetMenuTitle(m.MainMenuFile, TMainMenu::File, "Menu_File");
    SetText({m.menuAddFiles, m.pupmenuAddfiles1, m.pupmenuAddfiles}, Main("Menu_File_AddFiles"));
    // The digits in the action names and in the keys run opposite ways: the actions with 2 and 4
    // take the key ending in 1, and those with 1 and 3 take the key ending in 2. Pair them by this
    // table, not by their numbers.
    SetText({m.menuAddfolder2, m.pupmenuAddfolder4, m.pupmenuAddfolder2},
            Main("Menu_File_AddFolder1"));
    SetText({m.menuAddfolder1, m.pupmenuAddfolder3, m.pupmenuAddfolder1},
            Main("Menu_File_AddFolder2"));
    SetText({m.menuOpenfolder}, Main("Open_output_folder"));
    SetText({m.MainMenuExit}, Main("Menu_File_Exit"));

    SetMenuTitle(m.MainMenuEdit, TMainMenu::Edit, "Menu_Edit");
    SetText({m.menuEdit, m.pupmenuEdit}, Main("Menu_Edit_Edit"));
    SetText({m.menuMainRemove, m.pupmenuRemove}, Main("Menu_Edit_Remove"));
    SetText({m.menuMainClear, m.pupmenuClear}, Main("Menu_Edit_Clear"));
    SetText({m.menuUp, m.pupmenuUp}, Main("Menu_Edit_Up"));
    SetText({m.menuDown, m.pupmenuDown}, Main("Menu_Edit_Down"));
    SetText({m.MainMenuRename, m.pupmenuRename}, Main("Menu_Edit_Rename"));
    SetText({m.menuOptions}, Main("Menu_Edit_Options"));

    SetMenuTitle(m.MainMenuActions, TMainMenu::Actions, "Menu_Actions");
    SetText({m.menuStart}, Main("Menu_Actions_Start"));
    SetText({m.menuMainStopAll, m.menuStopAll}, Main("Menu_Actions_StopAll"));
    SetText({m.menuMainStopSelected, m.menuStopSelected}, Main("Menu_Actions_StopSel"));
    SetText({m.menuPause}, Main("Menu_Actions_Pause"));
    SetText({m.menuResume}, Main("Menu_Actions_Resume"));
    // The after-done submenu and its entries read the Options section instead of Main. Its title
    // is set directly, without MainMenuCaption.
    m.menuAfterDone->setTitle(Options("AfterConDone"));
    SetText({m.menuACDNoAction}, Options("NoAction"));
    SetText({m.menuACDOpenOutputFolder}, Options("OpenFolder"));
    SetText({m.menuACDExit}, Options("Exit"));
    SetText({m.menuACDShutDown}, Options("Shutdown"));
    SetText({m.menuACDHibernate}, Options("Hibernate"));
    SetText({m.menuACDStandBy}, Options("Standby"));

    SetMenuTitle(m.MainMenuHelp, TMainMenu::Help, "Menu_Help");
    SetText({m.menuHelpcontent}, Main("Menu_Help_Content"));
    SetText({m.menuSupport}, Main("Menu_Help_Support"));
    SetText({m.menuCheckforupdates}, Main("Menu_Help_Updates"));
    SetText({m.menuProductPage}, Main("Menu_Help_Page"));
    SetText({m.menuAbout}, Main("Menu_Help_About"));

    SetText({m.pupmenuOpenfolder}, Main("Open_Imageoutput_folder"));
    SetText({m.pupmenuSelectImageFolder}, Main("Selete_Imageoutput_folder"));
}

void ApplyControlTexts(TMainControls& c) {
    c.btnAdd->setText(Main("ToolAdd"));
    c.btnEdit->setText(Main("ToolEdit"));
    c.btnOptions->setText(Main("ToolOptions"));
    // The header buttons are placed only after all three have their new captions, so that the
    // placing works with the new texts and not with those of the previous language.
    c.PlaceHeaderButtons();
    // The list buttons use the keys of the Edit menu, so a button and its menu entry change
    // together. A separate wording for the button would need a key of its own. Pause and Resume
    // below share the keys of the Actions menu in the same way.
    c.btnRemove->setText(Main("Menu_Edit_Remove"));
    c.btnClear->setText(Main("Menu_Edit_Clear"));
    c.btnUp->setText(Main("Menu_Edit_Up"));
    c.btnDown->setText(Main("Menu_Edit_Down"));
    c.btnRename->setText(Main("Menu_Edit_Rename"));
    c.btnStop->setText(Main("Main_btnStop"));
    c.btnPause->setText(Main("Menu_Actions_Pause"));
    c.btnResume->setText(Main("Menu_Actions_Resume"));
    c.lblProfile->setText(Main("Profile"));
    c.lblOutput->setText(Main("Output"));
    c.btnSettings->setText(Main("Settings"));
    c.btnOpenFolder->setText(Main("Open"));
    // The conversion and the merge each have a preview group and a check box of their own. Both
    // pairs take the same two texts, as they offer the same thing for different runs.
    c.gbFramePreview->setTitle(Main("RealtimePreview"));
    c.gbFramePreview1->setTitle(Main("RealtimePreview"));
    c.chbRealtimePreview->setText(Main("EnableRealtimePreview"));
    c.chbRealtimePreview1->setText(Main("EnableRealtimePreview"));
    c.chkMergeAll->setText(Main("Merge"));
    c.PreviewGroup->setTitle(Main("Preview"));
    // The key is built from the column number: column 0 reads ListTitle0, column 1 ListTitle1 and
    // so on. The count comes from the model, so a column added there needs a matching key. The
    // temporary string lives until the call of Main is over, which is long enough for its
    // string_view.
    for (int column = 0; column < c.FilesModel->columnCount(); ++column)
        c.FilesModel->setHeaderData(column, Qt::Horizontal,
                                    Main("ListTitle" + std::to_string(column)));
    // The two entries are reworded in place instead of being cleared and added again, so the
    // chosen entry stays chosen when the language changes.
    c.cbxMergeAll->setItemText(0, Main("MergeListItem0"));
    c.cbxMergeAll->setItemText(1, Main("MergeListItem1"));
}

// The controls that show only a picture are named by what the picture means, the lists and the
// second profile list by what they hold.
void ApplyAccessibleNames(TMainControls& c) {
    // The lists and selectors have no caption of their own, so without these names an assistive
    // tool could tell only what kind of control it is on.
    c.lvFiles->setAccessibleName(Main("FileList"));
    c.cbxProfile1->setAccessibleName(Main("ProfileCategory"));
    c.cbxProfile2->setAccessibleName(Main("ProfileItem"));
    c.cbxMergeAll->setAccessibleName(Main("MergeWhat"));
    c.btnAdd->setAccessibleName(Main("AddDialogTitle"));
    // The menu text may carry an accelerator mark, which would be read out as part of the name, so
    // it is stripped first. The names taken from dialog titles are used unchanged.
    c.btnEdit->setAccessibleName(Spoken(Main("Menu_Edit_Edit")));
    c.btnOptions->setAccessibleName(Options("Title"));
    // Here the words are set as the control's text instead of as an accessible name.
    c.edOutPathButton->setText(Main("SelectOutputDialogTitle"));
    c.PreviewGroup->Play->setAccessibleName(Main("PlayPreview"));
    c.PreviewGroup->Pause->setAccessibleName(Main("PausePreview"));
    c.PreviewGroup->Stop->setAccessibleName(Main("StopPreview"));
    // This name is the same text as the button's tooltip, so one key serves both.
    c.PreviewGroup->Snapshot->setAccessibleName(Hint("SnapShotHint"));
    c.PreviewGroup->SnapshotFolder->setAccessibleName(Main("SnapshotFolder"));
}

void ApplyHints(TMainControls& c) {
    c.btnAdd->setToolTip(Hint("AddFilesHint"));
    c.btnEdit->setToolTip(Hint("EditHint"));
    c.btnOptions->setToolTip(Hint("OptionsHint"));
    // Both profile lists carry one shared hint; what tells them apart for assistive tools is their
    // accessible names.
    c.cbxProfile1->setToolTip(Hint("ProfileHint"));
    c.cbxProfile2->setToolTip(Hint("ProfileHint"));
    c.btnClear->setToolTip(Hint("ClearHint"));
    c.btnRemove->setToolTip(Hint("RemoveHint"));
    c.btnUp->setToolTip(Hint("UpHint"));
    c.btnDown->setToolTip(Hint("DownHint"));
    c.btnRename->setToolTip(Hint("RenameHint"));
    c.chkMergeAll->setToolTip(Hint("ChkMergeHint"));
    c.edOutPath->setToolTip(Hint("OutputHint"));
    c.btnOpenFolder->setToolTip(Hint("OpenHint"));
    c.PreviewGroup->Play->setToolTip(Hint("PlayHint"));
    c.PreviewGroup->Pause->setToolTip(Hint("PausePreHint"));
    c.PreviewGroup->Stop->setToolTip(Hint("StopPreHint"));
    c.PreviewGroup->Snapshot->setToolTip(Hint("SnapShotHint"));
    c.PreviewGroup->SnapshotFolder->setToolTip(Hint("OpenSnapShoHint"));
    c.btnStart->setToolTip(Hint("StartHint"));
    c.btnStop->setToolTip(Hint("StopHint"));
    c.btnPause->setToolTip(Hint("PauseHint"));
    c.btnResume->setToolTip(Hint("ResumeHint"));
}

} // namespace

// A language file that empties Main/Menu_File keeps every design text of this window.
void TfrmMain::UpdateLanguage() {
    // The test comes before the first change, so the window takes over all its texts or none of
    // them. When it fails, the layout is left alone too, since no caption has changed width.
    if (!MainWindowAppliesTexts()) return;
    // The four passes do not depend on each other's order, but the captions have to be in place
    // before the layout below, which measures them.
    ApplyMenuTexts(*FMenus);
    ApplyControlTexts(*FControls);
    ApplyAccessibleNames(*FControls);
    ApplyHints(*FControls);
    // The buttons laid out by hand take the widths of their new captions.
    TMainLayout::Arrange(*FControls, centralWidget()->size(), FRunMode.RunMode);
}

} // namespace lumavid

/*
 * Decides which file-list buttons and menu entries are usable. A command's function takes the
 * caller's wish, for some commands narrows it by selection, row count and merge mode, and passes
 * its widgets and actions to Apply. Changes in the list are not watched, so the functions must be
 * called again after the selection, the rows or the mode change. Where two functions share
 * entries, as StopEnable and StopSelectedEnable do, the later call wins.
 */
#include "app/window/ListEnabling.h"

#include "app/window/MainControls.h"
#include "app/window/MainMenus.h"

#include <QItemSelectionModel>

namespace lumavid {

TListEnabling::TListEnabling(TMainControls& controls, TMainMenus& menus)
    : FControls(controls), FMenus(menus) {}

void TListEnabling::Apply(const QList<QWidget*>& widgets, const QList<QAction*>& actions, bool on) {
    // Widgets go through FFocusReturn so that a button disabled under the focus can regain it;
    // actions hold no focus.
    for (QWidget* widget : widgets)
        FFocusReturn.SetEnabled(*widget, on);
    for (QAction* action : actions)
        action->setEnabled(on);
}

int TListEnabling::RowCount() const {
    return FControls.lvFiles->model()->rowCount();
}

int TListEnabling::SelectedCount() const {
    // A view has no selection model until it is given a model; that counts as nothing selected.
    const QItemSelectionModel* selection = FControls.lvFiles->selectionModel();
    return selection ? int(selection->selectedRows().size()) : 0;
}

int TListEnabling::SelectedRow() const {
    const QItemSelectionModel* selection = FControls.lvFiles->selectionModel();
    if (!selection) return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

bool TListEnabling::LastRowSelectedInMergeMode() const {
    if (!FMergeMode) return false;
    const QItemSelectionModel* selection = FControls.lvFiles->selectionModel();
    // With 5 rows the merged row is row 4. The answer is true also when other rows are selected
    // with it, so a mixed selection turns the commands off too.
    return selection && selection->isRowSelected(RowCount() - 1, {});
}

void TListEnabling::AddEnable(bool e) {
    Apply({FControls.btnAdd},
          {FMenus.menuAddFiles, FMenus.menuAddfolder2, FMenus.menuAddfolder1,
           FMenus.pupmenuAddfiles, FMenus.pupmenuAddfolder2, FMenus.pupmenuAddfolder1,
           FMenus.pupmenuAddfiles1, FMenus.pupmenuAddfolder4, FMenus.pupmenuAddfolder3},
          e);
}

void TListEnabling::EditEnable(bool e) {
    Apply({FControls.btnEdit}, {FMenus.menuEdit, FMenus.pupmenuEdit},
          e && SelectedCount() > 0 && !LastRowSelectedInMergeMode());
}

void TListEnabling::StartEnable(bool e) {
    Apply({FControls.btnStart}, {FMenus.menuStart}, e);
}

// The two Stop Selected entries follow the wish alone here, whatever is selected; a
// StopSelectedEnable call afterwards narrows them.
void TListEnabling::StopEnable(bool e) {
    Apply({FControls.btnStop},
          {FMenus.menuMainStopAll, FMenus.menuStopAll, FMenus.menuStopSelected,
           FMenus.menuMainStopSelected},
          e);
}

void TListEnabling::StopSelectedEnable(bool e) {
    Apply({}, {FMenus.menuStopSelected, FMenus.menuMainStopSelected},
          e && SelectedCount() > 0 && !LastRowSelectedInMergeMode());
}

void TListEnabling::PauseEnable(bool e) {
    Apply({FControls.btnPause}, {FMenus.menuPause}, e);
}

void TListEnabling::ResumeEnable(bool e) {
    Apply({FControls.btnResume}, {FMenus.menuResume}, e);
}

void TListEnabling::UpDownEnable(bool e) {
    // A move needs two job rows. In merge mode the merged row takes one place, so 3 rows are
    // needed instead of 2.
    const bool enough = RowCount() > (FMergeMode ? 2 : 1);
    const bool on = e && !LastRowSelectedInMergeMode() && SelectedCount() == 1 && enough;
    Apply({FControls.btnUp, FControls.btnDown},
          {FMenus.menuUp, FMenus.menuDown, FMenus.pupmenuUp, FMenus.pupmenuDown}, on);
}

void TListEnabling::RemoveEnable(bool e) {
    const bool on = e && !LastRowSelectedInMergeMode() && SelectedCount() > 0;
    Apply({FControls.btnRemove}, {FMenus.menuMainRemove, FMenus.pupmenuRemove}, on);
}

// Unlike Edit and Remove, this accepts the merged row, but more than one selected row turns it
// off.
void TListEnabling::RenameEnable(bool e) {
    Apply({FControls.btnRename}, {FMenus.MainMenuRename, FMenus.pupmenuRename},
          e && SelectedCount() == 1);
}

void TListEnabling::ClearEnable(bool e) {
    Apply({FControls.btnClear}, {FMenus.menuMainClear, FMenus.pupmenuClear}, e);
}

void TListEnabling::RunStarted() {
    // A false wish turns each of these commands off whatever the list holds.
    for (auto enable :
         {&TListEnabling::AddEnable, &TListEnabling::EditEnable, &TListEnabling::RemoveEnable,
          &TListEnabling::RenameEnable, &TListEnabling::ClearEnable, &TListEnabling::UpDownEnable,
          &TListEnabling::StartEnable, &TListEnabling::MergeEnable, &TListEnabling::ResumeEnable})
        (this->*enable)(false);
    StopEnable(true);
    PauseEnable(true);
}

void TListEnabling::MergeEnable(bool e) {
    // In merge mode the count includes the merged row.
    Apply({FControls.chkMergeAll, FControls.cbxMergeAll}, {}, e && RowCount() > 1);
}

} // namespace lumavid

/*
 * Turns the window's activity, merge mode and list selection into enabled or disabled buttons and
 * menu entries. SetActivity and SetMergeMode write FState and then call Show, and signals of the
 * list's model and selection model call it as well. Show reads the selection afresh, lets
 * AvailableCommands decide from plain values, and passes each answer to Apply. The only thing
 * remembered about the list is that it has once held rows.
 */
#include "app/window/WindowStatus.h"

#include "app/window/MainControls.h"
#include "app/window/MainMenus.h"

#include <QItemSelectionModel>
#include <algorithm>

namespace lumavid {

TAvailableCommands AvailableCommands(const TWindowState& state, const TListSelection& list) {
    const bool idle = state.Activity == TActivity::Idle;
    // Adding and Finishing count as neither idle nor running, so every command below is off in
    // those two states.
    const bool running =
        state.Activity == TActivity::Converting || state.Activity == TActivity::Merging;
    // A selection that mixes the merged row with ordinary jobs is treated like the merged row
    // alone, which switches Edit, Remove and StopSelected off for all of it.
    const bool mergedRowSelected = state.MergeMode && list.LastRowSelected;
    const bool jobsSelected = list.Selected > 0 && !mergedRowSelected;
    // In merge mode 3 rows are 2 jobs, enough for Merge; 2 rows are 1 job, which can be started
    // but not merged. An empty list in merge mode gives -1, which fails the tests below just as 0
    // does.
    const int jobs = list.Rows - (state.MergeMode ? 1 : 0);

    TAvailableCommands can;
    can.Add = idle;
    can.Edit = idle && jobsSelected;
    can.Start = idle && jobs > 0;
    can.Stop = running;
    can.StopSelected = state.Activity == TActivity::Converting && jobsSelected;
    can.Pause = running && !state.Paused;
    can.Resume = running && state.Paused;
    // A second job is needed to trade places with. The row's position plays no part, so Up and
    // Down are switched together.
    can.UpDown = idle && jobsSelected && list.Selected == 1 && jobs > 1;
    can.Remove = idle && jobsSelected;
    // This tests the plain count instead of jobsSelected, so the merged row can be renamed too.
    can.Rename = idle && list.Selected == 1;
    can.Clear = idle && (jobs > 0 || !state.RowsListed);
    can.Merge = idle && jobs > 1;
    return can;
}

TWindowStatus::TWindowStatus(TMainControls& controls, TMainMenus& menus)
    : FControls(controls), FMenus(menus) {
    // The connections stay with the models found here; a model given to the view later would not
    // be followed.
    const QAbstractItemModel* model = FControls.lvFiles->model();
    // Row signals are needed besides selectionChanged: a row appended below a selected last row
    // changes LastRowSelected although the selection itself stays the same.
    connect(model, &QAbstractItemModel::rowsInserted, this, &TWindowStatus::Show);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TWindowStatus::Show);
    connect(model, &QAbstractItemModel::rowsMoved, this, &TWindowStatus::Show);
    connect(model, &QAbstractItemModel::modelReset, this, &TWindowStatus::Show);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TWindowStatus::Show);
    connect(FControls.lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TWindowStatus::Show);
    // The output folder can be opened and chosen in every state.
    Apply({FControls.btnOpenFolder}, {FMenus.menuOpenfolder, FControls.edOutPathButton}, true);
    // No signal has come yet, so the first state is set by hand.
    Show();
}

// Finishing counts here but not as running in AvailableCommands, so a run can still be going while
// Stop is already off.
bool TWindowStatus::RunGoing() const {
    return FState.Activity == TActivity::Converting || FState.Activity == TActivity::Merging ||
           FState.Activity == TActivity::Finishing;
}

// A report without paused clears an earlier pause; to keep it, the caller passes true again.
void TWindowStatus::SetActivity(TActivity activity, bool paused) {
    FState.Activity = activity;
    FState.Paused = paused;
    Show();
}

void TWindowStatus::SetMergeMode(bool on) {
    FState.MergeMode = on;
    Show();
}

TListSelection TWindowStatus::Selection() const {
    TListSelection list;
    list.Rows = FControls.lvFiles->model()->rowCount();
    if (const QItemSelectionModel* selection = FControls.lvFiles->selectionModel()) {
        // selectedRows returns only rows selected in all their columns, so the counts rely on the
        // view selecting whole rows.
        list.Selected = int(selection->selectedRows().size());
        // The test of Rows keeps an empty list from asking about row -1; the empty index stands
        // for the top level.
        list.LastRowSelected = list.Rows > 0 && selection->isRowSelected(list.Rows - 1, {});
    }
    return list;
}

TAvailableCommands TWindowStatus::Available() const {
    return AvailableCommands(FState, Selection());
}

int TWindowStatus::SelectedRow() const {
    const QItemSelectionModel* selection = FControls.lvFiles->selectionModel();
    if (!selection) return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
}

std::vector<int> TWindowStatus::SelectedRows() const {
    std::vector<int> rows;
    if (const QItemSelectionModel* selection = FControls.lvFiles->selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            rows.push_back(index.row());
    // The selection model lists rows by selection range, not by position, so rows 5 and 2 may
    // arrive in that order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TWindowStatus::Apply(const QList<QWidget*>& widgets, const QList<QAction*>& actions,
                          bool on) {
    // Widgets go through FFocusReturn so that it learns of each change and can give the focus
    // back; a direct setEnabled on a button would bypass it. Actions hold no focus.
    for (QWidget* widget : widgets)
        FFocusReturn.SetEnabled(*widget, on);
    for (QAction* action : actions)
        action->setEnabled(on);
}

void TWindowStatus::Show() {
    const TListSelection list = Selection();
    // Once true this stays true, and it is set before AvailableCommands reads it: when the last
    // row is later removed, Clear goes off instead of being offered as at the start.
    FState.RowsListed = FState.RowsListed || list.Rows > 0;
    const TAvailableCommands can = AvailableCommands(FState, list);
    TMainControls& c = FControls;
    TMainMenus& m = FMenus;
    Apply({c.btnAdd},
          {m.menuAddFiles, m.menuAddfolder2, m.menuAddfolder1, m.pupmenuAddfiles,
           m.pupmenuAddfolder2, m.pupmenuAddfolder1, m.pupmenuAddfiles1, m.pupmenuAddfolder4,
           m.pupmenuAddfolder3},
          can.Add);
    Apply({c.btnEdit}, {m.menuEdit, m.pupmenuEdit}, can.Edit);
    Apply({c.btnStart}, {m.menuStart}, can.Start);
    Apply({c.btnStop}, {m.menuMainStopAll, m.menuStopAll}, can.Stop);
    Apply({}, {m.menuStopSelected, m.menuMainStopSelected}, can.StopSelected);
    Apply({c.btnPause}, {m.menuPause}, can.Pause);
    Apply({c.btnResume}, {m.menuResume}, can.Resume);
    Apply({c.btnUp, c.btnDown}, {m.menuUp, m.menuDown, m.pupmenuUp, m.pupmenuDown}, can.UpDown);
    Apply({c.btnRemove}, {m.menuMainRemove, m.pupmenuRemove}, can.Remove);
    Apply({c.btnRename}, {m.MainMenuRename, m.pupmenuRename}, can.Rename);
    Apply({c.btnClear}, {m.menuMainClear, m.pupmenuClear}, can.Clear);
    Apply({c.chkMergeAll, c.cbxMergeAll}, {}, can.Merge);
}

} // namespace lumavid

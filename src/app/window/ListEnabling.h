#pragma once

#include "app/ui/FocusReturn.h"

#include <QList>

class QAction;
class QTableView;
class QWidget;

namespace lumavid {

struct TMainControls;
class TMainMenus;

// The enabling operations of the file list's commands: each takes the caller's wish E and enables
// its controls (buttons and menu entries) when E and the rule of the command hold, reading the
// list's selection and row count at the moment of the call. Nothing else enables these controls.
// A control disabled while it has the keyboard focus takes it back when it is enabled again.
class TListEnabling {
public:
    // The controls and menus must outlive this object.
    TListEnabling(TMainControls& controls, TMainMenus& menus);

    // Merge mode: the list's last row is then the merged row (no job), which cannot be moved,
    // removed or edited.
    void SetMergeMode(bool on) { FMergeMode = on; }
    bool MergeMode() const { return FMergeMode; }

    void AddEnable(bool e);
    void EditEnable(bool e);
    void StartEnable(bool e);
    void StopEnable(bool e);
    // The two Stop Selected entries: E, a row selected and, in merge mode, not the merged row.
    void StopSelectedEnable(bool e);
    void PauseEnable(bool e);
    void ResumeEnable(bool e);
    void UpDownEnable(bool e);
    void RemoveEnable(bool e);
    void RenameEnable(bool e);
    void ClearEnable(bool e);
    void MergeEnable(bool e);
    // The controls while a run goes: the list's commands, Start, Merge and Resume off, Stop and
    // Pause on.
    void RunStarted();

    int RowCount() const;
    int SelectedCount() const;
    // The selected row when exactly one is selected, else -1.
    int SelectedRow() const;

private:
    bool LastRowSelectedInMergeMode() const;
    void Apply(const QList<QWidget*>& widgets, const QList<QAction*>& actions, bool on);

    TMainControls& FControls;
    TMainMenus& FMenus;
    bool FMergeMode = false;
    TFocusReturn FFocusReturn;
};

} // namespace lumavid

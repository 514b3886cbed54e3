#pragma once

#include "app/ui/FocusReturn.h"

#include <QList>
#include <QObject>
#include <vector>

class QAction;
class QWidget;

namespace lumavid {

struct TMainControls;
class TMainMenus;

// What the window is doing.
enum class TActivity {
    Idle,       // the user may change the list and start a run
    Adding,     // files are being added to the list
    Converting, // the list's jobs are being converted
    Merging,    // merge mode's merge is running
    Finishing,  // a run is being stopped or its list reloaded
};

// The window's state: the one value the list and run controls follow.
struct TWindowState {
    TActivity Activity = TActivity::Idle;
    bool Paused = false;    // the conversion or merge that goes is paused
    bool MergeMode = false; // the list's last row is then the merged row (no job)
    // Rows have been listed since the window opened. Until then Clear is offered on the empty
    // list, as the window starts with Add, Clear and Open.
    bool RowsListed = false;
};

// The file list as the controls depend on it.
struct TListSelection {
    int Rows = 0;                   // rows shown, the merged row included
    int Selected = 0;               // selected rows
    bool LastRowSelected = false;   // the list's last row is among them
};

// Which list and run commands can be used.
struct TAvailableCommands {
    bool Add = false;
    bool Edit = false;
    bool Start = false;
    bool Stop = false;         // Stop and Stop All
    bool StopSelected = false; // only jobs of a conversion stop one by one; a merge is one task
    bool Pause = false;
    bool Resume = false;
    bool UpDown = false;
    bool Remove = false;
    bool Rename = false;
    bool Clear = false;
    bool Merge = false; // merge mode's box and its source

    bool operator==(const TAvailableCommands&) const = default;
};

// The commands a state allows over a list. The merged row cannot be moved, removed or edited, and
// it does not count as a job.
TAvailableCommands AvailableCommands(const TWindowState& state, const TListSelection& list);

// Keeps the window's state and shows it: whoever changes the state reports it here, and every list
// and run control (buttons and menu entries) is enabled as AvailableCommands says, again whenever
// the state, the list's rows or its selection change. Nothing else enables these controls. A
// control disabled while it has the keyboard focus takes it back when it is enabled again.
class TWindowStatus : public QObject {
public:
    // The controls and menus must outlive this object; the list's model and selection model must
    // be set.
    TWindowStatus(TMainControls& controls, TMainMenus& menus);

    const TWindowState& State() const { return FState; }
    bool Idle() const { return FState.Activity == TActivity::Idle; }
    bool Adding() const { return FState.Activity == TActivity::Adding; }
    // A conversion or a merge goes, or is finishing.
    bool RunGoing() const;

    void SetActivity(TActivity activity, bool paused = false);
    void SetMergeMode(bool on);

    TAvailableCommands Available() const;
    // The selected row when exactly one is selected, else -1.
    int SelectedRow() const;
    // The selected rows, in ascending order.
    std::vector<int> SelectedRows() const;

private:
    TListSelection Selection() const;
    void Show();
    void Apply(const QList<QWidget*>& widgets, const QList<QAction*>& actions, bool on);

    TMainControls& FControls;
    TMainMenus& FMenus;
    TWindowState FState;
    TFocusReturn FFocusReturn;
};

} // namespace lumavid

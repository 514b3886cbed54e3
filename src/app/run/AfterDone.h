#pragma once

// What happens when a run is over and the user chose an action for that moment
// (AfterConversionDoneMode): 0 none, 1 open the output folder, 2 exit, 3 shut down, 4 hibernate,
// 5 stand by.

#include <QString>

class QWidget;

namespace lumavid {

class TAfterDoneActions {
public:
    virtual ~TAfterDoneActions() = default;

    // Shows folder in the desktop's file manager.
    virtual void OpenFolder(const QString& folder) = 0;
    // Closes the main window under its closing rules.
    virtual void CloseWindow() = 0;
    // ShutdownSystem(mode) (PowerActions.h).
    virtual int ShutdownSystem(int mode) = 0;
};

// The program's actions: the folder through the desktop's URL handling (never a command line; a
// warning names the folder when nothing could show it), the window's own close, and the power
// actions of PowerActions.h.
class TWindowAfterDone : public TAfterDoneActions {
public:
    // window must outlive this object.
    explicit TWindowAfterDone(QWidget* window) : FWindow(window) {}

    void OpenFolder(const QString& folder) override;
    void CloseWindow() override;
    int ShutdownSystem(int mode) override;

private:
    QWidget* FWindow;
};

// Carries out the action of mode: Shut Down is ShutdownSystem(4), Hibernate (6), Stand By (5).
// Any other mode does nothing.
void RunAfterDoneAction(int mode, const QString& outputFolder, TAfterDoneActions& actions);

} // namespace lumavid

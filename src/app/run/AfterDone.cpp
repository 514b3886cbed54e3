/*
 * Turns the user's choice for the end of a run into one call on an actions object, and implements
 * those actions for a real window.
 */
#include "app/run/AfterDone.h"

#include "app/run/PowerActions.h"
#include "app/settings/DesktopOpen.h"

#include <QUrl>
#include <QWidget>

namespace lumavid {

void TWindowAfterDone::OpenFolder(const QString& folder) {
    OpenOrTell(QUrl::fromLocalFile(folder), FWindow);
}

void TWindowAfterDone::CloseWindow() {
    FWindow->close();
}

int TWindowAfterDone::ShutdownSystem(int mode) {
    // The namespace must be spelled out: the plain name would find this method again and recurse
    // without end.
    return lumavid::ShutdownSystem(mode);
}

void RunAfterDoneAction(int mode, const QString& outputFolder, TAfterDoneActions& actions) {
    switch (mode) {
    case 1:
        actions.OpenFolder(outputFolder);
        break;
    case 2:
        actions.CloseWindow();
        break;
    case 3:
        actions.ShutdownSystem(4);
        break;
    case 4:
        actions.ShutdownSystem(6);
        break;
    case 5:
        actions.ShutdownSystem(5);
        break;
    default:
        break;
    }
}

} // namespace lumavid

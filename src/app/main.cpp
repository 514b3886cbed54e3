// The desktop program: splash, main window, message loop.

#include "app/Application.h"
#include "app/Artwork.h"
#include "app/HelpCommands.h"
#include "app/MainFrm.h"
#include "app/QtMainThread.h"
#include "app/SeleteFrm.h"
#include "app/Welcome.h"
#include "core/OptionsFile.h"
#include "core/Platform.h"

#include <QPointer>

using namespace lumavid;

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    TLumavidApplication app(argc, argv);
    SetApplicationTitle("Welcome"); // until the main window has been set up
    app.setStyle("Fusion");
    InitArtwork();
    app.setWindowIcon(ProgramIcon());
    TMainThreadDispatcherInstallation dispatcher;

    // Deletes itself when it closes, which may happen in any event loop (a message box) from now.
    QPointer<TfrmWelcome> splash = new TfrmWelcome(true);
    splash->show();
    splash->repaint();

    TfrmMain frmMain;
    if (frmMain.Terminated()) return 0;
    // The run-mode chooser takes the place of the splash and asks for the mode before the main
    // window is shown.
    if (ReadRunMode()) {
        if (splash) splash->close();
        AskRunMode();
    }
    frmMain.show();
    // The automatic update check belongs to the program's start, not to every main window made.
    if (frmMain.AutoCheckNewVer && frmMain.HelpCommands())
        frmMain.HelpCommands()->StartAutomaticCheck();
    if (splash) // stays above the main window for the rest of its time
        splash->raise();
    return app.exec();
}

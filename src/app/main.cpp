// The desktop program: splash, main window, message loop.

#include "app/Application.h"
#include "app/Artwork.h"
#include "app/MainFrm.h"
#include "app/QtMainThread.h"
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

    auto* splash = new TfrmWelcome(true); // deletes itself when it closes
    splash->show();
    splash->repaint();

    TfrmMain frmMain;
    if (frmMain.Terminated()) return 0;
    // The run-mode chooser belongs here: when ReadRunMode() is true it takes the place of the
    // splash and asks for the mode before the main window is shown.
    ReadRunMode();
    frmMain.show();
    if (splash) // stays above the main window for the rest of its time
        splash->raise();
    return app.exec();
}

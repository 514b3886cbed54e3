// The desktop program: splash, main window, message loop.

#include "app/list/ListCommands.h"
#include "app/run/ConversionDriver.h"
#include "app/settings/HelpCommands.h"
#include "app/settings/SingleInstance.h"
#include "app/settings/Welcome.h"
#include "app/ui/Artwork.h"
#include "app/ui/QtMainThread.h"
#include "app/window/Application.h"
#include "app/window/MainFrm.h"
#include "app/window/ProgramStart.h"
#include "app/window/WindowStatus.h"
#include "core/settings/Platform.h"

#include <QPointer>

using namespace lumavid;

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    TuneAllocatorForMediaLibraries();
    TLumavidApplication app(argc, argv);
    // Files and folders of the command line; a program already running takes them instead.
    const std::vector<std::string> paths = ArgumentPaths(argc, argv);
    TInstanceServer instance(InstanceSocketName());
    if (instance.Start(paths) == TInstanceServer::HandedOver) return 0;
    // Requests wait until the main window is shown (the run-mode chooser may come first). With
    // LUMAVID_START=1 (read here, at start-up) the list is converted once a request's files have
    // been added, for scripted conversions.
    TfrmMain* shown = nullptr;
    const bool startAfterAdd = qEnvironmentVariable("LUMAVID_START") == "1";
    TOpenQueue opens([&shown] { return shown && shown->Status()->Idle(); },
                     [&shown, startAfterAdd](const std::vector<std::string>& request) {
                         if (!request.empty()) shown->ListCommands()->AddPaths(request, true);
                         shown->raise();
                         shown->activateWindow();
                         if (startAfterAdd && !request.empty()) shown->Driver()->Start();
                     });
    QObject::connect(&instance, &TInstanceServer::PathsReceived, &opens, &TOpenQueue::Push);
    if (!paths.empty()) opens.Push(paths);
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
    // window is shown; the restore offer comes before the files of the command line, which wait
    // for shown.
    ShowMainWindow(frmMain, [&splash] {
        if (splash) splash->close();
    });
    // The automatic update check belongs to the program's start, not to every main window made.
    if (frmMain.ProgramSettings().AutoCheckNewVer && frmMain.HelpCommands())
        frmMain.HelpCommands()->StartAutomaticCheck();
    if (splash) // stays above the main window for the rest of its time
        splash->raise();
    shown = &frmMain;
    return app.exec();
}

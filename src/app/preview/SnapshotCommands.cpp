#include "app/preview/SnapshotCommands.h"

#include "app/settings/DesktopOpen.h"
#include "app/settings/MainSet.h"
#include "app/settings/OptionsWrite.h"
#include "app/ui/Messages.h"
#include "app/window/Application.h"
#include "app/window/MainFrm.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"
#include "preview/snapshot/SnapshotWriter.h"

#include <QDir>
#include <QUrl>

namespace lumavid {

TSnapshotCommands::TSnapshotCommands(TfrmMain& window)
    : QObject(&window), FWindow(window),
      FOpenSettings([&window] { window.OpenProgramOptions(TMainSetPage::General); }),
      FOpenFolder(
          [&window](const QString& folder) { OpenOrTell(QUrl::fromLocalFile(folder), &window); }) {
    connect(window.Controls().btnSnapShot, &QToolButton::clicked, this,
            &TSnapshotCommands::btnSnapShotClick);
    connect(window.Menus().pupmenuOpenfolder, &QAction::triggered, this,
            &TSnapshotCommands::pupmenuOpenfolderClick);
    connect(window.Menus().pupmenuSelectImageFolder, &QAction::triggered, this,
            &TSnapshotCommands::pupmenuSelectImageFolderClick);
    window.Controls().btnSnapshotFolder->setEnabled(true);
    window.Menus().pupmenuOpenfolder->setEnabled(true);
    window.Menus().pupmenuSelectImageFolder->setEnabled(true);
}

// A folder that is missing or cannot be written sends the user to the settings instead.
void TSnapshotCommands::btnSnapShotClick() {
    const TBitmap picture = FPicture ? FPicture() : TBitmap();
    const std::string input = FInput ? FInput() : std::string();
    const TSnapshotResult result =
        SaveSnapshot(picture, FWindow.SnapshotFolder, input,
                     SnapshotFormatOf(FWindow.ProgramSettings().ImageFormats));
    switch (result.Outcome) {
    case TSnapshotOutcome::Written:
        emit SnapshotSaved(QString::fromStdString(result.FileName));
        return;
    case TSnapshotOutcome::NoPicture:
        return;
    case TSnapshotOutcome::InvalidFolder:
        TMessages::Error(Text("Dialog", "InvalidSnapshotDir"), ApplicationTitle(), &FWindow);
        FOpenSettings();
        return;
    case TSnapshotOutcome::Failed:
        ReportFailure(result);
        return;
    }
}

void TSnapshotCommands::ReportFailure(const TSnapshotResult& result) {
    TMessages::Error(QString::fromStdString(result.Error), ApplicationTitle(), &FWindow);
}

void TSnapshotCommands::pupmenuSelectImageFolderClick() {
    const QString folder = FChooser.Choose(&FWindow, Text("Main", "SelectSnapShotDialogTitle"),
                                           QString::fromStdString(FWindow.SnapshotFolder));
    if (folder.isEmpty()) return; // cancelled, or refused (optical disc)
    if (!QDir(folder).exists()) {
        TMessages::Error(Text("Dialog", "InvalidSnapshotDir"), Text("Dialog", "CaptionError"),
                         &FWindow);
        return;
    }
    FWindow.SnapshotFolder = folder.toStdString();
    WriteOptionsOrWarn([&] { WriteOptionString("ImgOPP", FWindow.SnapshotFolder); }, &FWindow);
}

void TSnapshotCommands::pupmenuOpenfolderClick() {
    FOpenFolder(QString::fromStdString(FWindow.SnapshotFolder));
}

} // namespace lumavid

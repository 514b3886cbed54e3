/*
 * Carries out the snapshot commands: it fetches the picture and the input name from callbacks, has
 * the file written and turns the outcome into a signal or a message. The folder kept in FFolder is
 * shared by saving, choosing and opening.
 */
#include "app/preview/SnapshotCommands.h"

#include "app/preview/PreviewGroup.h"
#include "app/settings/DesktopOpen.h"
#include "app/settings/OptionsWrite.h"
#include "app/ui/Messages.h"
#include "app/window/Application.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"
#include "preview/snapshot/SnapshotNaming.h"
#include "preview/snapshot/SnapshotWriter.h"

#include <QDir>
#include <QToolButton>
#include <QUrl>

namespace lumavid {

// The window is the Qt parent and deletes this object. The default folder opener captures that
// window for its messages until SetFolderOpener replaces it.
TSnapshotCommands::TSnapshotCommands(QWidget& window, TPreviewGroup& group)
    : QObject(&window), FWindow(window), FOpenFolder([&window](const QString& folder) {
          OpenOrTell(QUrl::fromLocalFile(folder), &window);
      }) {
    connect(group.Snapshot, &QToolButton::clicked, this, &TSnapshotCommands::TakeSnapshot);
    // Opening or choosing a folder needs no open file, so this button is enabled from the start.
    group.SnapshotFolder->setEnabled(true);
}

// A folder that is missing or cannot be written sends the user to the settings instead.
void TSnapshotCommands::TakeSnapshot() {
    // A source that was not set gives an empty bitmap, which ends as NoPicture without a message.
    const TBitmap picture = FPicture ? FPicture() : TBitmap();
    const std::string input = FInput ? FInput() : std::string();
    const TSnapshotResult result =
        SaveSnapshot(picture, FFolder, input, SnapshotFormatOf(FImageFormats));
    switch (result.Outcome) {
    case TSnapshotOutcome::Written:
        emit SnapshotSaved(QString::fromStdString(result.FileName));
        return;
    case TSnapshotOutcome::NoPicture:
        return;
    case TSnapshotOutcome::InvalidFolder:
        TMessages::Error(Text("Dialog", "InvalidSnapshotDir"), ApplicationTitle(), &FWindow);
        if (FOpenSettings) FOpenSettings();
        return;
    case TSnapshotOutcome::Failed:
        ReportFailure(result);
        return;
    }
}

void TSnapshotCommands::ReportFailure(const TSnapshotResult& result) {
    TMessages::Error(QString::fromStdString(result.Error), ApplicationTitle(), &FWindow);
}

void TSnapshotCommands::ChooseFolder() {
    const QString folder = FChooser.Choose(&FWindow, Text("Main", "SelectSnapShotDialogTitle"),
                                           QString::fromStdString(FFolder));
    if (folder.isEmpty()) return; // cancelled, or refused (optical disc)
    // A folder that does not exist is refused here, and FFolder keeps its old value.
    if (!QDir(folder).exists()) {
        TMessages::Error(Text("Dialog", "InvalidSnapshotDir"), Text("Dialog", "CaptionError"),
                         &FWindow);
        return;
    }
    // Set before the option is written, so the next snapshot uses the new folder whatever comes of
    // the write.
    FFolder = folder.toStdString();
    WriteOptionsOrWarn([&] { WriteOptionString("ImgOPP", FFolder); }, &FWindow);
}

void TSnapshotCommands::OpenFolder() {
    FOpenFolder(QString::fromStdString(FFolder));
}

} // namespace lumavid

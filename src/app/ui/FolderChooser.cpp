/*
 * Runs a folder picker and then a disc test on its result. Both are function objects, which the
 * default constructor fills with the desktop dialog and the platform check. Cancelling and refusal
 * give the same empty string, and only refusal shows a message.
 */
#include "app/ui/FolderChooser.h"

#include "app/ui/Messages.h"
#include "app/window/Application.h"
#include "core/settings/Platform.h"

#include <QFileDialog>

namespace lumavid {

namespace {

QString PickWithDialog(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

bool OnOpticalDisc(const QString& folder) {
    return IsOpticalDiscFolder(folder.toStdString());
}

} // namespace

TFolderChooser::TFolderChooser() : TFolderChooser(PickWithDialog, OnOpticalDisc) {}

TFolderChooser::TFolderChooser(TPicker picker, TDiscTest onOpticalDisc)
    : FPicker(std::move(picker)), FOnOpticalDisc(std::move(onOpticalDisc)) {}

QString TFolderChooser::Choose(QWidget* parent, const QString& title, const QString& start) const {
    const QString folder = FPicker(parent, title, start);
    // A cancelled dialog ends here, so the disc test never gets an empty path.
    if (folder.isEmpty()) return {};
    if (FOnOpticalDisc(folder)) {
        TMessages::Information("Output folder cannot be located in CD-ROM.", ApplicationTitle(),
                               parent);
        return {};
    }
    return folder;
}

} // namespace lumavid

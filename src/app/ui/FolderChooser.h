#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lumavid {

// Chooses folders for the program: the desktop's folder dialog, refusing a folder on an optical
// disc with the message "Output folder cannot be located in CD-ROM." (information, captioned with
// the application title). The dialog and the disc test can be replaced, so that the rules are
// testable without a person or a disc. UI thread only.
class TFolderChooser {
public:
    // The folder the user picked; empty when the dialog was cancelled.
    using TPicker =
        std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
    using TDiscTest = std::function<bool(const QString& folder)>;

    TFolderChooser(); // the desktop's folder dialog and the file-system test
    TFolderChooser(TPicker picker, TDiscTest onOpticalDisc);

    // The chosen folder, opening in start; empty when nothing was chosen or the folder was
    // refused.
    QString Choose(QWidget* parent, const QString& title, const QString& start) const;

private:
    TPicker FPicker;
    TDiscTest FOnOpticalDisc;
};

} // namespace lumavid

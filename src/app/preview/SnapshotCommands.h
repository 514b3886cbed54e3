#pragma once

// The snapshot controls of the preview panel: btnSnapShot saves the player's current picture into
// the snapshot folder in the format of the program settings; the menu of btnSnapshotFolder opens
// the folder in the file browser or chooses another one (stored at once as ImgOPP). UI thread
// only. The snapshot button stays disabled until the player enables it (a file is open).

#include "app/ui/FolderChooser.h"
#include "engine/picture/Bitmap.h"

#include <QObject>
#include <functional>
#include <string>

namespace lumavid {

class TfrmMain;
struct TSnapshotResult;

class TSnapshotCommands : public QObject {
    Q_OBJECT
public:
    // Connects the button and the menu entries of window's controls; window outlives this object.
    explicit TSnapshotCommands(TfrmMain& window);

    // The player's current picture (CurrentFrame); an empty bitmap when it shows none. Until a
    // source is set, snapshots have no picture and write nothing.
    using TPictureSource = std::function<TBitmap()>;
    void SetPictureSource(TPictureSource source) { FPicture = std::move(source); }
    // The input file of the selected row of the file list (names the snapshot).
    using TInputSource = std::function<std::string()>;
    void SetInputSource(TInputSource source) { FInput = std::move(source); }

    // Replaceable for tests: the folder dialog, the settings dialog opened on an invalid folder,
    // and the file browser.
    void SetFolderChooser(TFolderChooser chooser) { FChooser = std::move(chooser); }
    void SetSettingsOpener(std::function<void()> open) { FOpenSettings = std::move(open); }
    void SetFolderOpener(std::function<void(const QString&)> open) {
        FOpenFolder = std::move(open);
    }

    void btnSnapShotClick();
    void pupmenuSelectImageFolderClick();
    void pupmenuOpenfolderClick();

signals:
    // A snapshot file was written (its full name).
    void SnapshotSaved(const QString& fileName);

private:
    void ReportFailure(const TSnapshotResult& result);

    TfrmMain& FWindow;
    TPictureSource FPicture;
    TInputSource FInput;
    TFolderChooser FChooser;
    std::function<void()> FOpenSettings;
    std::function<void(const QString&)> FOpenFolder;
};

} // namespace lumavid

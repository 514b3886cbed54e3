#pragma once

// The snapshot controls of the preview group: its Snapshot button saves the player's current
// picture into the snapshot folder in the format of the program settings; OpenFolder shows the
// folder in the file browser and ChooseFolder chooses another one (stored at once as ImgOPP). UI
// thread only. The snapshot button stays disabled until the player enables it (a file is open).

#include "app/ui/FolderChooser.h"
#include "engine/picture/Bitmap.h"

#include <QObject>
#include <functional>
#include <string>

class QWidget;

namespace lumavid {

class TPreviewGroup;
struct TSnapshotResult;

class TSnapshotCommands : public QObject {
    Q_OBJECT
public:
    // Takes the Snapshot button of group; messages show over window. Both outlive this object.
    TSnapshotCommands(QWidget& window, TPreviewGroup& group);

    // Where snapshots go (the program setting ImgOPP).
    const std::string& Folder() const { return FFolder; }
    void SetFolder(const std::string& folder) { FFolder = folder; }
    // The image format setting (TProgramSettings::ImageFormats).
    void SetImageFormats(int formats) { FImageFormats = formats; }

    // The player's current picture (CurrentFrame); an empty bitmap when it shows none. Until a
    // source is set, snapshots have no picture and write nothing.
    using TPictureSource = std::function<TBitmap()>;
    void SetPictureSource(TPictureSource source) { FPicture = std::move(source); }
    // The input file of the selected row of the file list (names the snapshot).
    using TInputSource = std::function<std::string()>;
    void SetInputSource(TInputSource source) { FInput = std::move(source); }

    // The settings dialog opened on an invalid folder; replaceable for tests, like the folder
    // dialog and the file browser.
    void SetSettingsOpener(std::function<void()> open) { FOpenSettings = std::move(open); }
    void SetFolderChooser(TFolderChooser chooser) { FChooser = std::move(chooser); }
    void SetFolderOpener(std::function<void(const QString&)> open) {
        FOpenFolder = std::move(open);
    }

    void TakeSnapshot();
    void ChooseFolder();
    void OpenFolder();

signals:
    // A snapshot file was written (its full name).
    void SnapshotSaved(const QString& fileName);

private:
    void ReportFailure(const TSnapshotResult& result);

    QWidget& FWindow;
    std::string FFolder;
    int FImageFormats = 0;
    TPictureSource FPicture;
    TInputSource FInput;
    TFolderChooser FChooser;
    std::function<void()> FOpenSettings;
    std::function<void(const QString&)> FOpenFolder;
};

} // namespace lumavid

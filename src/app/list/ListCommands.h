#pragma once

// app/list: the file list as the window shows it (model, view, drawing, columns), the commands
// on it (add, remove, move, rename, edit), the add window and the saving of the job list.

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class QTableView;
class QWidget;

namespace lumavid {

class TJobList;
class TWindowStatus;
class TProfileSelectors;
class TRenameEditor;
class TAVProbe;
class TfrmAddFile;
class TProfileEditing;
struct TOutFileSet;
enum class TAddOutcome;

// The commands of the file list: adding files, folders and dropped paths, Remove, Clear, Up, Down,
// Edit, Rename, the output folder and the profile change of the selected rows. Every change of the
// jobs goes through the job list; an add is reported to the window's status. The window connects
// its buttons and menus to these commands. UI thread only.
class TListCommands : public QObject {
    Q_OBJECT
public:
    // Everything passed in must outlive the commands; profiles and profileEditing may be null (no
    // catalogue: nothing can be edited).
    // The commands act on the rows selected in view, which shows list. Jobs are added into the
    // list's output folder.
    TListCommands(QWidget* window, QTableView& view, TWindowStatus& status, TJobList& list,
                  TProfileSelectors* profiles, TProfileEditing* profileEditing);
    ~TListCommands() override;

    // The adding commands. paths are the file system's bytes. Dropped paths are files or folders;
    // anything else is reported as not added. In wizard mode every file opens the edit dialog
    // first, and only a file whose dialog is finished is added.
    void AddFiles();
    void AddFolder(bool recurse);
    void AddPaths(const std::vector<std::string>& paths, bool dropped);
    // Adds the jobs of whole records (restored jobs keep their profile, settings and final name)
    // the same way; an input that cannot be opened goes to the failure list.
    void AddRecords(const std::vector<TOutFileSet>& records);
    // In wizard mode each added file opens its settings first, and the add window says so.
    void SetWizardMode(bool on) { FWizardMode = on; }
    // A drop on the window (ignored while converting).
    void Drop(const QMimeData& data);

    void Remove();
    void Clear();
    void Up();
    void Down();
    void Edit();
    void Rename();
    void ChooseOutputFolder();
    void OpenOutputFolder();

    // True when the output folder can take converted files; otherwise the user is told, the
    // settings are offered (SettingsRequested) and false is returned.
    bool PathExists();

    TRenameEditor& RenameEditor() { return *FEditor; }

signals:
    // The program settings dialog should open on page (1: the folders).
    void SettingsRequested(int page);
    // The selected job changed (-1: none), for the preview.
    void SelectedJobChanged(int row);
    // The user chose another output folder (stored and taken by the list).
    void OutputFolderChanged(const QString& folder);

private:
    void Adding(int count, const std::function<void(TfrmAddFile&)>& addAll);
    bool AddOne(const std::string& path, TfrmAddFile& window);
    bool OpenInput(const std::string& path, std::string& error);
    bool EditRecord(TOutFileSet& record);
    std::optional<std::string> AskOutputFolder(QWidget* parent);
    bool Added(TAddOutcome outcome, const std::string& path, const std::string& error,
               TfrmAddFile& window);
    void FolderToList(const std::string& folder, TfrmAddFile& window);
    void KeepResponsive(TfrmAddFile& window);
    void SelectOnly(int row);
    void Exchange(int row, int target);
    void SelectionChanged();
    void ProfileChanged();
    void ShowRecordProfile(int row);
    void ShowError(const QString& text, QWidget* parent = nullptr) const;
    std::string OutputFolder() const;

    QWidget* FWindow;
    QTableView& FView;
    TWindowStatus& FStatus;
    TJobList& FList;
    TProfileSelectors* FProfiles;
    TProfileEditing* FProfileEditing;
    bool FWizardMode = false;
    std::unique_ptr<TRenameEditor> FEditor;
    std::unique_ptr<TAVProbe> FProbe; // the input of the job being edited
    QString FAddFolder;               // folder of the last file chosen to add, in this run
    bool FShowingProfile = false;     // the selectors are being set to show a record's profile
};

// The paths of a drop: the local files of a "text/uri-list" as the file system's bytes, in drop
// order. Entries that are not local files are returned as they stand (they are not added).
std::vector<std::string> DroppedPaths(const QMimeData& data);

} // namespace lumavid

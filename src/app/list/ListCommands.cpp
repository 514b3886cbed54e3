#include "app/list/ListCommands.h"

#include "app/edit/EditJob.h"
#include "app/list/FilesModel.h"
#include "app/list/RenameEditor.h"
#include "app/list/ShowAddFile.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/settings/DesktopOpen.h"
#include "app/ui/FolderChooser.h"
#include "app/ui/Messages.h"
#include "app/window/WindowStatus.h"
#include "app/window/MainControls.h"
#include "app/window/MainLayout.h"
#include "app/window/MainMenus.h"
#include "core/list/FindFiles.h"
#include "core/list/JobList.h"
#include "core/list/OutputFolder.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"
#include "engine/probe/AVProbe.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <sys/stat.h>

namespace lumavid {

namespace {

const char kVideoMasks[] =
    "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.3G2;*.MP4;*.MPG;"
    "*.MPEG;*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.NSV;*.SWF;*.DV";
const char kAudioMasks[] = "*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;"
                           "*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;*.AMR;*.AIFF";

// The masks of one filter entry for the dialog: each in upper and lower case, space-separated
// (names on this system are case-sensitive).
QString Masks(const QString& masks) {
    QStringList all;
    for (const QString& mask : masks.split(';', Qt::SkipEmptyParts))
        all << mask << mask.toLower();
    return all.join(' ');
}

QString AddFilesFilter() {
    const QString video = Masks(kVideoMasks), audio = Masks(kAudioMasks);
    return QStringList{Text("Main", "AllFiles") + " (*)",
                       Text("Main", "VideoAudioFiles") + " (" + video + " " + audio + ")",
                       Text("Main", "VideoFiles") + " (" + video + ")",
                       Text("Main", "AudioFiles") + " (" + audio + ")"}
        .join(";;");
}

enum class TPathKind { File, Folder, Other };

TPathKind KindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return TPathKind::Other;
    if (S_ISDIR(info.st_mode)) return TPathKind::Folder;
    return S_ISREG(info.st_mode) ? TPathKind::File : TPathKind::Other;
}

// Enables Add and (with rows) Start whatever way the adding ends.
// The window is idle again when an add ends, however it ends.
struct TAddingDone {
    TWindowStatus& Status;
    ~TAddingDone() { Status.SetActivity(TActivity::Idle); }
};

bool IsActivationKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

std::vector<std::string> DroppedPaths(const QMimeData& data) {
    std::vector<std::string> paths;
    // The raw list keeps the bytes of names that are not text in the locale.
    for (QByteArray line : data.data("text/uri-list").split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (!line.startsWith("file://")) {
            paths.push_back(line.toStdString());
            continue;
        }
        const qsizetype slash = line.indexOf('/', 7); // after an optional host name
        if (slash >= 0)
            paths.push_back(QByteArray::fromPercentEncoding(line.mid(slash)).toStdString());
    }
    return paths;
}

TListCommands::TListCommands(QWidget* window, TMainControls& controls, TMainMenus& menus,
                             TWindowStatus& status, TJobList& list, TProfileSelectors* profiles,
                             TProfileEditing* profileEditing)
    : FWindow(window), FControls(controls), FMenus(menus), FStatus(status), FList(list),
      FProfiles(profiles), FProfileEditing(profileEditing),
      FEditor(std::make_unique<TRenameEditor>(controls.lvFiles, list, window)) {
    FList.SetOutputFolder(OutputFolder());
    Connect();
    ConnectMenus();
}

TListCommands::~TListCommands() = default;

void TListCommands::Connect() {
    TMainControls& c = FControls;
    connect(c.btnRemove, &QPushButton::clicked, this, &TListCommands::Remove);
    connect(c.btnClear, &QPushButton::clicked, this, &TListCommands::Clear);
    connect(c.btnUp, &QPushButton::clicked, this, &TListCommands::Up);
    connect(c.btnDown, &QPushButton::clicked, this, &TListCommands::Down);
    connect(c.btnRename, &QPushButton::clicked, this, &TListCommands::Rename);
    connect(c.btnEdit, &QToolButton::clicked, this, &TListCommands::Edit);
    connect(c.btnOpenFolder, &QPushButton::clicked, this, &TListCommands::OpenOutputFolder);
    connect(c.edOutPathButton, &QAction::triggered, this, &TListCommands::ChooseOutputFolder);
    connect(c.lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TListCommands::SelectionChanged);
    connect(c.lvFiles, &QAbstractItemView::doubleClicked, this, &TListCommands::Rename);
    connect(c.lvFiles, &QAbstractItemView::pressed, this, [this] {
        if (FStatus.RunGoing() || !(QApplication::mouseButtons() & Qt::LeftButton)) return;
        const QPoint pos = FControls.lvFiles->viewport()->mapFromGlobal(QCursor::pos());
        FEditor->MousePressed(pos, FStatus.SelectedRow());
    });
    c.edOutPath->installEventFilter(this);
    if (FProfiles)
        connect(FProfiles, &TProfileSelectors::ItemChanged, this, &TListCommands::ProfileChanged);
}

void TListCommands::ConnectMenus() {
    TMainMenus& m = FMenus;
    for (QAction* entry : {m.menuAddFiles, m.pupmenuAddfiles, m.pupmenuAddfiles1})
        connect(entry, &QAction::triggered, this, &TListCommands::AddFiles);
    for (QAction* entry : {m.menuAddfolder2, m.pupmenuAddfolder2, m.pupmenuAddfolder4})
        connect(entry, &QAction::triggered, this, [this] { AddFolder(false); });
    for (QAction* entry : {m.menuAddfolder1, m.pupmenuAddfolder1, m.pupmenuAddfolder3})
        connect(entry, &QAction::triggered, this, [this] { AddFolder(true); });
    const std::pair<QList<QAction*>, void (TListCommands::*)()> commands[] = {
        {{m.menuMainRemove, m.pupmenuRemove}, &TListCommands::Remove},
        {{m.menuMainClear, m.pupmenuClear}, &TListCommands::Clear},
        {{m.menuUp, m.pupmenuUp}, &TListCommands::Up},
        {{m.menuDown, m.pupmenuDown}, &TListCommands::Down},
        {{m.menuEdit, m.pupmenuEdit}, &TListCommands::Edit},
        {{m.MainMenuRename, m.pupmenuRename}, &TListCommands::Rename},
        {{m.menuOpenfolder}, &TListCommands::OpenOutputFolder},
    };
    for (const auto& [entries, command] : commands)
        for (QAction* entry : entries)
            connect(entry, &QAction::triggered, this, command);
    // The keys of Edit, Remove and Rename (Enter, Delete, F2) act where the list has the focus.
    FControls.lvFiles->addActions({m.menuEdit, m.menuMainRemove, m.MainMenuRename});
}

std::string TListCommands::OutputFolder() const {
    return NameBytes(FControls.edOutPath->text());
}

void TListCommands::ShowError(const QString& text, QWidget* parent) const {
    TMessages::Error(text, Text("Dialog", "CaptionError"), parent ? parent : FWindow);
}

bool TListCommands::PathExists() {
    switch (CheckOutputFolder(OutputFolder())) {
    case TOutputFolderCheck::Usable:
        return true;
    case TOutputFolderCheck::OpticalDisc:
        TMessages::Information("Output folder cannot be located in CD-ROM.", "Lumavid", FWindow);
        return false;
    case TOutputFolderCheck::Invalid:
        break;
    }
    ShowError(Text("Dialog", "InvalidDir"));
    emit SettingsRequested(1);
    return false;
}

// ---- Adding -----------------------------------------------------------------------------------

void TListCommands::AddFiles() {
    FEditor->Hide();
    if (!PathExists()) return;
    const QStringList files = QFileDialog::getOpenFileNames(FWindow, Text("Main", "AddDialogTitle"),
                                                            FAddFolder, AddFilesFilter());
    if (files.isEmpty()) return;
    FAddFolder = QFileInfo(files.front()).absolutePath();
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(NameBytes(file));
    AddPaths(paths, false);
}

void TListCommands::AddFolder(bool recurse) {
    FEditor->Hide();
    if (!PathExists()) return;
    const QString folder = QFileDialog::getExistingDirectory(
        FWindow,
        Text("Main", recurse ? "SelectDirectoryDialogTitle1" : "SelectDirectoryDialogTitle"));
    if (folder.isEmpty()) return;
    AddPaths(FindFiles(NameBytes(folder), recurse), false);
}

void TListCommands::Drop(const QMimeData& data) {
    if (!FStatus.Idle()) return;
    // Added once the drop has been answered, so the dragging program is not kept waiting.
    const std::vector<std::string> paths = DroppedPaths(data);
    if (!paths.empty()) QTimer::singleShot(0, this, [this, paths] { AddPaths(paths, true); });
}

// The frame of every add: the add progress window over count steps, the commands off meanwhile,
// the failure list at the end.
void TListCommands::Adding(int count, const std::function<void(TfrmAddFile&)>& addAll) {
    if (FStatus.Adding() || !PathExists()) return;
    FList.SetOutputFolder(OutputFolder());
    FStatus.SetActivity(TActivity::Adding);
    const TAddingDone done{FStatus};
    TfrmAddFile window(FWindow, !FWizardMode);
    window.setWindowModality(Qt::ApplicationModal); // the main window takes no input meanwhile
    window.SetMaximum(count);
    window.show();
    QApplication::processEvents(); // the window's first paint, apart from the first file's add
    addAll(window);
    FControls.lvFiles->scrollToBottom();
    if (!window.Failures().isEmpty()) window.ShowFailures();
    if (QWidget* top = FWindow->window()) {
        top->raise();
        top->activateWindow();
    }
}

void TListCommands::AddPaths(const std::vector<std::string>& paths, bool dropped) {
    Adding(int(paths.size()), [&](TfrmAddFile& window) {
        for (const std::string& path : paths) {
            window.ShowPath(DisplayName(path));
            KeepResponsive(window);
            const TPathKind kind = dropped ? KindOf(path) : TPathKind::File;
            if (kind == TPathKind::Folder)
                FolderToList(path, window);
            else if (kind == TPathKind::File)
                AddOne(path, window);
            else
                window.AddFailure(DisplayName(path));
            window.Step();
        }
    });
}

void TListCommands::AddRecords(const std::vector<TOutFileSet>& records) {
    Adding(int(records.size()), [&](TfrmAddFile& window) {
        for (const TOutFileSet& record : records) {
            window.ShowPath(DisplayName(record.FileName));
            KeepResponsive(window);
            std::string error;
            Added(FList.AddRecord(record, error), record.FileName, error, window);
            window.Step();
        }
    });
}

void TListCommands::FolderToList(const std::string& folder, TfrmAddFile& window) {
    const std::vector<std::string> files = FindFiles(folder, false);
    window.SetMaximum(window.Maximum() + int(files.size()));
    for (const std::string& file : files) {
        window.ShowPath(DisplayName(file));
        KeepResponsive(window);
        AddOne(file, window);
        window.Step();
    }
}

// Between files: pending events are processed, and the add window and the list (scrolled to its
// last row) are brought up to date, once per refresh interval of the window. The main window
// takes no input meanwhile (the add window is modal), so no command can come in between.
void TListCommands::KeepResponsive(TfrmAddFile& window) {
    if (!window.Refresh()) return;
    FControls.lvFiles->scrollToBottom();
    QApplication::processEvents();
}

bool TListCommands::AddOne(const std::string& path, TfrmAddFile& window) {
    TOutFileSet record;
    record.FileName = path;
    record.ProfileCategory = FProfiles ? FProfiles->CategoryIndex() : -1;
    record.ProfileItem = FProfiles ? FProfiles->ItemIndex() : -1;
    std::string error;
    // Wizard mode: the new job's settings are asked for before it is made.
    if (FWizardMode && FProfiles) {
        if (!OpenInput(path, error)) return Added(TAddOutcome::NotOpened, path, error, window);
        if (!EditRecord(record)) return false;
    }
    return Added(FList.AddRecord(record, error), path, error, window);
}

bool TListCommands::Added(TAddOutcome outcome, const std::string& path, const std::string& error,
                          TfrmAddFile& window) {
    switch (outcome) {
    case TAddOutcome::Added:
        return true;
    case TAddOutcome::NotOpened:
        window.AddFailure(DisplayName(path));
        return false;
    case TAddOutcome::Refused:
        ShowError(QString::fromStdString(error));
        return false;
    }
    return false;
}

// ---- Remove, Clear, Up, Down, Edit, Rename ------------------------------------------------------

void TListCommands::Remove() {
    if (!FStatus.Available().Remove) return;
    FEditor->Hide();
    QList<int> rows;
    for (const QModelIndex& index : FControls.lvFiles->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows)
        FList.Remove(row);
    if (FList.Count() == 0) emit SelectedJobChanged(-1);
}

void TListCommands::Clear() {
    if (FStatus.RunGoing()) return;
    FEditor->Hide();
    FList.Clear();
    emit SelectedJobChanged(-1);
}

void TListCommands::SelectOnly(int row) {
    QTableView* view = FControls.lvFiles;
    view->clearSelection();
    view->selectRow(row);
    view->setCurrentIndex(view->model()->index(row, 0));
    view->setFocus();
    view->scrollTo(view->model()->index(row, 0));
}

void TListCommands::Exchange(int row, int target) {
    FEditor->Hide();
    FList.Exchange(row, target);
    SelectOnly(target);
}

void TListCommands::Up() {
    const int row = FStatus.SelectedRow();
    if (FStatus.Idle() && row > 0) Exchange(row, row - 1);
}

void TListCommands::Down() {
    const int row = FStatus.SelectedRow();
    const int last = FList.Count() - 1;
    if (FStatus.Idle() && row >= 0 && row < last) Exchange(row, row + 1);
}

// Opens path with the probe that the edit dialog reads; false with the reason in error.
bool TListCommands::OpenInput(const std::string& path, std::string& error) {
    if (!FProbe) {
        FProbe = std::make_unique<TAVProbe>();
        FProbe->LoadAVLib(AppPath() + "bin/Qorvdll");
    }
    if (FProbe->LoadFile(path)) return true;
    error = FProbe->LastErrMsg();
    return false;
}

// Shows "Output settings" over the window for record, whose input the probe has open; the probe's
// file is closed afterwards. True when the user finished the dialog: record then holds the
// settings.
bool TListCommands::EditRecord(TOutFileSet& record) {
    TEditJobOptions options;
    options.WizardMode = FWizardMode;
    options.OutputFolder = OutputFolder();
    options.ChooseOutputFolder = [this](QWidget* asking, const std::string&) {
        return AskOutputFolder(asking);
    };
    options.ProfileEditing = FProfileEditing;
    const bool finished = EditJob(FWindow, record, *FProbe, FProfiles->Catalogue(), options);
    FProbe->CloseFile();
    return finished;
}

// The edit dialog shows the job's settings over its open input; on Finish the job is made again
// from the record the dialog hands back. An input that cannot be opened any more is reported.
void TListCommands::Edit() {
    FEditor->Hide();
    const int row = FStatus.SelectedRow();
    // The merged row of merge mode (after the jobs) has no record to edit.
    if (FStatus.RunGoing() || row < 0 || row >= FList.Count() || !FProfiles) return;
    TOutFileSet record = FList.Record(row);
    std::string error;
    if (!OpenInput(record.FileName, error)) {
        ShowError(DisplayName(record.FileName) + ": " + QString::fromStdString(error));
        return;
    }
    if (EditRecord(record) && !FList.RebuildJob(row, record, error))
        ShowError(QString::fromStdString(error));
    SelectOnly(row);
    ShowRecordProfile(row);
}

void TListCommands::Rename() {
    const int row = FStatus.SelectedRow();
    if (!FStatus.RunGoing() && row >= 0) FEditor->Open(row);
}

// ---- Output folder ----------------------------------------------------------------------------

void TListCommands::ChooseOutputFolder() {
    AskOutputFolder(FWindow);
}

// Asks parent's user for a new output folder; a usable one becomes the folder of the jobs added
// from now on, is shown and is stored. Nothing when the choice is cancelled or refused.
std::optional<std::string> TListCommands::AskOutputFolder(QWidget* parent) {
    // The chooser refuses a folder on an optical disc with its own message.
    const QString folder = TFolderChooser().Choose(parent, Text("Main", "SelectOutputDialogTitle"),
                                                   FControls.edOutPath->text());
    if (folder.isEmpty()) return std::nullopt;
    if (CheckOutputFolder(NameBytes(folder)) != TOutputFolderCheck::Usable) {
        ShowError(Text("Dialog", "InvalidDir"), parent);
        return std::nullopt;
    }
    FControls.edOutPath->setText(folder);
    WriteOptionString("VideoOPP", folder.toStdString());
    FList.SetOutputFolder(NameBytes(folder));
    return NameBytes(folder);
}

void TListCommands::OpenOutputFolder() {
    OpenOrTell(QUrl::fromLocalFile(FControls.edOutPath->text()), FWindow);
}

// ---- Selection --------------------------------------------------------------------------------

void TListCommands::SelectionChanged() {
    if (FStatus.RunGoing()) {
        FEditor->Hide();
        return;
    }
    const QModelIndexList selected = FControls.lvFiles->selectionModel()->selectedRows();
    if (selected.isEmpty()) FEditor->Hide();
    const int current = FControls.lvFiles->currentIndex().row();
    const int row =
        selected.isEmpty() ? -1
        : current >= 0 && FControls.lvFiles->selectionModel()->isRowSelected(current, {})
            ? current
            : selected.front().row();
    // The merged row of merge mode (after the jobs) has no record.
    const int job = row < FList.Count() ? row : -1;
    if (job >= 0) ShowRecordProfile(job);
    emit SelectedJobChanged(job);
}

void TListCommands::ShowRecordProfile(int row) {
    if (!FProfiles) return;
    const TOutFileSet& record = FList.Record(row);
    FShowingProfile = true;
    if (FProfiles->CategoryIndex() != record.ProfileCategory)
        FProfiles->SelectCategory(record.ProfileCategory);
    FProfiles->SelectItem(record.ProfileItem);
    FShowingProfile = false;
}

// A profile chosen while rows are selected applies to those jobs.
void TListCommands::ProfileChanged() {
    if (FShowingProfile || FStatus.RunGoing() || !FProfiles || FProfiles->ItemIndex() < 0) return;
    QStringList failures;
    for (const QModelIndex& index : FControls.lvFiles->selectionModel()->selectedRows()) {
        if (index.row() >= FList.Count()) continue; // the merged row
        TOutFileSet record = FList.Record(index.row());
        if (record.ProfileCategory == FProfiles->CategoryIndex() &&
            record.ProfileItem == FProfiles->ItemIndex())
            continue;
        record.ProfileCategory = FProfiles->CategoryIndex();
        record.ProfileItem = FProfiles->ItemIndex();
        std::string error;
        if (!FList.RebuildJob(index.row(), record, error))
            failures << DisplayName(record.FileName) + ": " + QString::fromStdString(error);
    }
    if (!failures.isEmpty()) ShowError(failures.join('\n'));
}

bool TListCommands::eventFilter(QObject* watched, QEvent* event) {
    // The folder is chosen by a click on the field or, from the keyboard, Enter or Space in it.
    if (watched == FControls.edOutPath &&
        (event->type() == QEvent::MouseButtonRelease || IsActivationKey(event)))
        ChooseOutputFolder();
    return QObject::eventFilter(watched, event);
}

} // namespace lumavid

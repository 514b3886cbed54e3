#include "app/window/MainFrm.h"

#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/list/SavedListSession.h"
#include "app/preview/PreviewControl.h"
#include "app/preview/SnapshotCommands.h"
#include "app/profiles/ProfileEditing.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/profiles/Settings.h"
#include "app/run/AfterDone.h"
#include "app/run/ConversionDriver.h"
#include "app/run/ConversionEngine.h"
#include "app/run/FrameOverlay.h"
#include "app/run/MergeMode.h"
#include "app/run/QualityForecasts.h"
#include "app/run/SessionServices.h"
#include "app/settings/MainSet.h"
#include "app/ui/Artwork.h"
#include "app/ui/Messages.h"
#include "app/window/Application.h"
#include "app/window/MainLayout.h"
#include "app/window/WindowStatus.h"
#include "core/jobs/JobRecord.h"
#include "core/list/CatalogueJobSource.h"
#include "core/list/JobList.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "core/settings/LanguageChoice.h"
#include "core/settings/OptionsFile.h"
#include "engine/runtime/FFmpegLoader.h"
#include "preview/realtime/MergePreview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>

namespace lumavid {

TfrmMain::TfrmMain(const QString& programFolder) {
    setCentralWidget(new QWidget(this));
    centralWidget()->installEventFilter(this);
    FControls = std::make_unique<TMainControls>(centralWidget());
    FMenus = std::make_unique<TMainMenus>(menuBar(), this);
    AttachPopupMenus();
    FPreview = std::make_unique<TPreviewControl>(*FControls->PreviewGroup,
                                                 *FControls->lvFiles->selectionModel(),
                                                 [this](int row) { return PreviewSource(row); });
    CreateSnapshotCommands();
    connect(this, &TfrmMain::Closing, FPreview.get(), &TPreviewControl::StopPreview);
    setMinimumSize(MinWidth, MinHeight);
    setGeometry(TMainLayout::OpeningGeometry(minimumSize(), screen()->availableGeometry()));
    FormCreate(programFolder);
}

// A run still going is stopped first; the model stops viewing the jobs before they go.
TfrmMain::~TfrmMain() {
    if (FListCommands) FListCommands->RenameEditor().SetMergedOutput(nullptr);
    FMergeMode.reset();
    FQualityForecasts.reset();
    FDriver.reset();
    FControls->FilesModel->SetJobList(nullptr);
}

bool TfrmMain::Converting() const {
    return FDriver && FDriver->Busy();
}

bool TfrmMain::RunGoing() const {
    return FStatus && FStatus->RunGoing();
}

// Steps of the window's creation, in order. A catalogue that cannot be loaded ends the set-up.
void TfrmMain::FormCreate(const QString& programFolder) {
    SetAppPath((programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
                   .toStdString());
    InitInterface();
    FLanguageChoice = ReadLanguageChoice();
    LoadProgramLanguage(FLanguageChoice);
    Initialize();
    if (!LoadProfileCatalogue()) {
        TMessages::Error(Text("Dialog", "OpenDefaultFileErr"), "Lumavid", this);
        Terminate();
        return;
    }
    // The saved list names finished outputs that are still working files: they are named first.
    FListSaving = std::make_unique<TSavedListSession>(this, TSavedListFile::DefaultFileName());
    DeleteTempFile(FControls->edOutPath->text().toStdString());
    CreateFileList();
    CreateDriver();
    CreateMergeMode();
    SetApplicationTitle("Lumavid");
    setWindowTitle("Lumavid");
    if (TLumavidApplication* app = TLumavidApplication::Instance())
        app->SetOnException(ApplicationException);
    setAcceptDrops(true);

    connect(FControls->FilesModel, &QAbstractItemModel::rowsInserted, this,
            &TfrmMain::UpdateEmptyListPicture);
    connect(FControls->FilesModel, &QAbstractItemModel::rowsRemoved, this,
            &TfrmMain::UpdateEmptyListPicture);
    connect(FControls->FilesModel, &QAbstractItemModel::modelReset, this,
            &TfrmMain::UpdateEmptyListPicture);
    connect(FMenus->MainMenuExit, &QAction::triggered, this, &QWidget::close);
    connect(FMenus->AfterDoneGroup, &QActionGroup::triggered, this, &TfrmMain::menuAfterDoneClick);
    InitShellCommands();
    InitPreviews();
    UpdateEmptyListPicture();
}

// The window icon and the header buttons.
void TfrmMain::InitInterface() {
    setWindowIcon(ProgramIcon());
    FControls->PlaceHeaderButtons();
}

// Built-in values, the engine libraries, the stored settings and the folders.
void TfrmMain::Initialize() {
    EnsureOptionsFile();
    TProgramSettings builtIn;
    builtIn.AfterDone = 0;
    SetProgramSettings(builtIn);
    LoadEngineLibraries();
    SetProgramSettings(ReadProgramSettings());
    CreateDefaultFolders();
    FControls->edOutPath->setText(QString::fromStdString(ReadVideoOPP()));
    FSnapshotCommands->SetFolder(ReadImgOPP());
    FStartProfiles = ReadStartProfiles();
}

// A program without its engine libraries cannot convert anything: the user is told and the
// application is asked to terminate, while the rest of the set-up still runs.
void TfrmMain::LoadEngineLibraries() {
    TFFmpegLoader& loader = GlobalLoader();
    loader.SetLibraryPath(AppPath() + "bin/Qorvdll");
    if (!loader.Load(ConverterLibraries)) {
        TMessages::Error(Text("Dialog", "LoadLibErr"), Text("Dialog", "CaptionError"), this);
        Terminate();
    }
}

bool TfrmMain::LoadProfileCatalogue() {
    try {
        const std::string fileName = WritableDataFile("Lumavid.qrv");
        FProfileSelectors = std::make_unique<TProfileSelectors>(
            FControls->cbxProfile1, FControls->cbxProfile2, fileName, FStartProfiles.StartProfile1,
            FStartProfiles.StartProfile2);
        FProfileEditing =
            std::make_unique<TProfileEditing>(FProfileSelectors->Catalogue(), fileName);
        // The lists show the editor's changes without taking them for a choice of the user.
        connect(FProfileEditing.get(), &TProfileEditing::ProfileChanged, FProfileSelectors.get(),
                [this](const TProfileChange& change) { FProfileSelectors->Follow(change, false); });
        FControls->btnSettings->setEnabled(true);
        connect(FControls->btnSettings, &QPushButton::clicked, this, &TfrmMain::btnSettingsClick);
        return true;
    } catch (...) {
        FProfileSelectors.reset();
        return false;
    }
}

// The jobs (records, rows, lists and engine tasks in one owner), the table that shows them and the
// commands that change them.
void TfrmMain::CreateFileList() {
    FQorvFFmpeg = std::make_unique<TFFmpegVCL>();
    FQorvFFmpeg->LoadAVLib(AppPath() + "bin/Qorvdll");
    FJobSource = std::make_unique<TCatalogueJobSource>(FProfileSelectors->Catalogue());
    FEngineTasks = std::make_unique<TEngineTasks>(*FQorvFFmpeg);
    FJobList = std::make_unique<TJobList>(*FJobSource, *FEngineTasks);
    FControls->FilesModel->SetJobList(FJobList.get());
    FStatus = std::make_unique<TWindowStatus>(*FControls, *FMenus);
    FJobList->SetOutputFolder(NameBytes(FControls->edOutPath->text()));
    FListCommands = std::make_unique<TListCommands>(this, *FControls->lvFiles, *FStatus, *FJobList,
                                                    FProfileSelectors.get(), FProfileEditing.get());
    FListSaving->Attach(*FJobList);
    ConnectListControls();
    connect(FProfileEditing.get(), &TProfileEditing::ProfileChanged, this,
            &TfrmMain::JobsFollowProfile);
}

// The driver runs the list through the engine; the overlay draws on the frames of its tasks.
void TfrmMain::CreateDriver() {
    FOverlay = std::make_unique<TFrameOverlay>(screen()->logicalDotsPerInchY());
    FConversion = std::make_unique<TEngineConversion>(*FQorvFFmpeg, *FOverlay);
    FAfterDone = std::make_unique<TWindowAfterDone>(this);
    FSession = std::make_unique<TDBusSessionServices>();
    FDriver = std::make_unique<TConversionDriver>(
        this, *FStatus, *FJobList, *FConversion, *FAfterDone, *FSession, [this] {
            return TDriverSettings{FProgramSettings.ThreadCount, FProgramSettings.ThreadPriority,
                                   FProgramSettings.AfterDone};
        });
    // A run searches for itself: the searches ahead of it wait until it ends.
    FQualityForecasts = std::make_unique<TQualityForecasts>(*FJobList, *FQorvFFmpeg);
    connect(FDriver.get(), &TConversionDriver::StartRequested, FQualityForecasts.get(),
            &TQualityForecasts::Hold);
    connect(FDriver.get(), &TConversionDriver::RunEnded, FQualityForecasts.get(),
            &TQualityForecasts::Release);
}

// Merge mode has its own engine (one task whose inputs are all the files), beside the driver's.
void TfrmMain::CreateMergeMode() {
    FQorvFFmpegMerge = std::make_unique<TFFmpegVCL>();
    FQorvFFmpegMerge->LoadAVLib(AppPath() + "bin/Qorvdll");
    FMergeRun = std::make_unique<TEngineConversion>(*FQorvFFmpegMerge, *FOverlay);
    TMergeSettings settings;
    settings.ProfileCell = [this](int category, int item) {
        return FProfileSelectors->Catalogue().Cell(category, item);
    };
    settings.CurrentProfile = [this] {
        return std::pair{FProfileSelectors->CategoryIndex(), FProfileSelectors->ItemIndex()};
    };
    settings.OutputFolder = [this] { return FJobList->OutputFolder(); };
    settings.ShowProfile = [this](int category, int item) {
        if (FProfileSelectors->CategoryIndex() != category)
            FProfileSelectors->SelectCategory(category);
        FProfileSelectors->SelectItem(item);
    };
    FMergeMode =
        std::make_unique<TMergeMode>(this, *FStatus, *FJobList, *FControls->FilesModel, *FDriver,
                                     *FQorvFFmpegMerge, *FMergeRun, std::move(settings));
    ConnectMergeControls();
    connect(FProfileSelectors.get(), &TProfileSelectors::ItemChanged, FMergeMode.get(),
            &TMergeMode::ProfileChosen);
    FListCommands->RenameEditor().SetMergedOutput(FMergeMode.get());
    ConnectRunControls();
}

// The list's buttons, menu entries and keys go to the list commands; the output folder they
// choose shows in its field.
void TfrmMain::ConnectListControls() {
    TMainControls& c = *FControls;
    TMainMenus& m = *FMenus;
    TListCommands* commands = FListCommands.get();
    const std::pair<QList<QObject*>, void (TListCommands::*)()> entries[] = {
        {{c.btnRemove, m.menuMainRemove, m.pupmenuRemove}, &TListCommands::Remove},
        {{c.btnClear, m.menuMainClear, m.pupmenuClear}, &TListCommands::Clear},
        {{c.btnUp, m.menuUp, m.pupmenuUp}, &TListCommands::Up},
        {{c.btnDown, m.menuDown, m.pupmenuDown}, &TListCommands::Down},
        {{c.btnEdit, m.menuEdit, m.pupmenuEdit}, &TListCommands::Edit},
        {{c.btnRename, m.MainMenuRename, m.pupmenuRename}, &TListCommands::Rename},
        {{c.btnOpenFolder, m.menuOpenfolder}, &TListCommands::OpenOutputFolder},
        {{c.edOutPathButton}, &TListCommands::ChooseOutputFolder},
        {{m.menuAddFiles, m.pupmenuAddfiles, m.pupmenuAddfiles1}, &TListCommands::AddFiles},
    };
    for (const auto& [senders, command] : entries)
        for (QObject* sender : senders) {
            if (auto* button = qobject_cast<QAbstractButton*>(sender))
                connect(button, &QAbstractButton::clicked, commands, command);
            else
                connect(qobject_cast<QAction*>(sender), &QAction::triggered, commands, command);
        }
    for (QAction* entry : {m.menuAddfolder2, m.pupmenuAddfolder2, m.pupmenuAddfolder4})
        connect(entry, &QAction::triggered, commands, [commands] { commands->AddFolder(false); });
    for (QAction* entry : {m.menuAddfolder1, m.pupmenuAddfolder1, m.pupmenuAddfolder3})
        connect(entry, &QAction::triggered, commands, [commands] { commands->AddFolder(true); });
    // The keys of Edit, Remove and Rename (Enter, Delete, F2) act where the list has the focus.
    c.lvFiles->addActions({m.menuEdit, m.menuMainRemove, m.MainMenuRename});
    c.edOutPath->installEventFilter(this);
    connect(commands, &TListCommands::OutputFolderChanged, c.edOutPath, &QLineEdit::setText);
    connect(commands, &TListCommands::SettingsRequested, this,
            [this](int page) { OpenProgramOptions(TMainSetPage(page)); });
}

// The Merge box's state counts, however it changed (pointer, keyboard or an assistive tool); it
// shows what merge mode made of the wish, with its signals blocked. The source follows its list.
void TfrmMain::ConnectMergeControls() {
    TMainControls& c = *FControls;
    c.cbxMergeAll->setCurrentIndex(int(FMergeMode->Source()));
    connect(c.chkMergeAll, &QCheckBox::toggled, FMergeMode.get(), &TMergeMode::SetOn);
    connect(FMergeMode.get(), &TMergeMode::OnChanged, this, [this](bool on) {
        const QSignalBlocker blocker(FControls->chkMergeAll);
        FControls->chkMergeAll->setChecked(on);
    });
    connect(c.cbxMergeAll, &QComboBox::currentIndexChanged, this,
            [this](int index) { FMergeMode->SetSource(TMergeSource(index)); });
    connect(FMergeMode.get(), &TMergeMode::MergedRowShown, c.lvFiles, &QTableView::selectRow);
    connect(c.lvFiles->selectionModel(), &QItemSelectionModel::selectionChanged, FMergeMode.get(),
            &TMergeMode::SelectionChanged);
}

// Start goes to the driver (which merge mode takes over when it is on) and so does Stop Selected;
// Pause, Resume and Stop All act on the run that is going: the merge while merge mode merges,
// else the conversion (each ignores them when it is not in a state to take them).
void TfrmMain::ConnectRunControls() {
    connect(FControls->btnStart, &QPushButton::clicked, FDriver.get(), &TConversionDriver::Start);
    connect(FMenus->menuStart, &QAction::triggered, FDriver.get(), &TConversionDriver::Start);
    for (QAction* entry : {FMenus->menuStopSelected, FMenus->menuMainStopSelected})
        connect(entry, &QAction::triggered, FDriver.get(), &TConversionDriver::StopSelected);
    const auto connectBoth =
        [this](QAbstractButton* button, std::initializer_list<QAction*> entries,
               void (TConversionDriver::*conversion)(), void (TMergeMode::*merge)()) {
            const auto act = [this, conversion, merge] {
                if (FMergeMode->Merging())
                    (FMergeMode.get()->*merge)();
                else
                    (FDriver.get()->*conversion)();
            };
            if (button) connect(button, &QAbstractButton::clicked, this, act);
            for (QAction* entry : entries)
                connect(entry, &QAction::triggered, this, act);
        };
    connectBoth(FControls->btnPause, {FMenus->menuPause}, &TConversionDriver::Pause,
                &TMergeMode::Pause);
    connectBoth(FControls->btnResume, {FMenus->menuResume}, &TConversionDriver::Resume,
                &TMergeMode::Resume);
    connectBoth(nullptr, {FMenus->menuStopAll, FMenus->menuMainStopAll},
                &TConversionDriver::StopAll, &TMergeMode::StopAll);
}

// Closed with OK, the editor's selection becomes the window's, and its profile is applied to the
// selected jobs as a choice of the user would be.
void TfrmMain::btnSettingsClick() {
    int category = FProfileSelectors->CategoryIndex(), item = FProfileSelectors->ItemIndex();
    if (!ExecProfileEditor(this, *FProfileEditing, category, item)) return;
    if (category != FProfileSelectors->CategoryIndex()) FProfileSelectors->SelectCategory(category);
    FProfileSelectors->SelectItem(item);
}

// The jobs keep naming the profile they were made with: a changed profile makes its jobs again,
// moved indices are stored, and a deleted one leaves its jobs as they are. A running conversion
// or merge holds its jobs, which are left alone.
void TfrmMain::JobsFollowProfile(const TProfileChange& change) {
    if (RunGoing()) return;
    QStringList failures;
    for (int i = 0; i < FJobList->Count(); ++i) {
        TOutFileSet record = FJobList->Record(i);
        const int category = record.ProfileCategory, item = record.ProfileItem;
        const TProfileUse use =
            FollowProfileChange(change, record.ProfileCategory, record.ProfileItem);
        const bool moved = category != record.ProfileCategory || item != record.ProfileItem;
        if (use == TProfileUse::Deleted || (use == TProfileUse::Unaffected && !moved)) continue;
        std::string error;
        if (!FJobList->RebuildJob(i, record, error))
            failures << DisplayName(record.FileName) + ": " + QString::fromStdString(error);
    }
    if (!failures.isEmpty())
        TMessages::Error(failures.join('\n'), Text("Dialog", "CaptionError"), this);
}

void TfrmMain::OfferRestore() {
    if (FListSaving && FListCommands) FListSaving->OfferRestore(*FListCommands);
}

void TfrmMain::Terminate() {
    FTerminated = true;
    QCoreApplication::quit();
}

// The input of a list row, kept in the first column's user data.
std::optional<TPreviewControl::TRowSource> TfrmMain::PreviewSource(int row) const {
    if (!FJobList || row < 0 || row >= FJobList->Count()) return std::nullopt;
    return TPreviewControl::TRowSource{DisplayName(FJobList->Record(row).FileName),
                                       FJobList->FOutFileAorV()[std::size_t(row)] == "2"};
}

void TfrmMain::UpdateEmptyListPicture() {
    FControls->pnlImage1->setVisible(FControls->lvFiles->model()->rowCount() == 0);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    UpdateLanguage();
    ApplyRunModeLayout();
    raise();
    activateWindow();
}

void TfrmMain::ApplyRunModeLayout() {
    const bool wizard = FRunMode.RunMode == WizardRunMode;
    FControls->lblDropHint->setText(Text("Main", "DropHint"));
    FControls->lblDropHintMore->setText(
        Text("Main", wizard ? "DropHintWizard" : "DropHintStandard"));
    TMainLayout::Arrange(*FControls, centralWidget()->size(), FRunMode.RunMode);
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FActivated) {
        FActivated = true;
        FormActivate();
    }
}

void TfrmMain::FormActivate() {
    activateWindow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    event->setAccepted(FormCloseQuery());
}

// Every attempt to close stores the shown profile; closing is refused while a run is going on.
bool TfrmMain::FormCloseQuery() {
    try {
        WriteStartProfiles(FControls->cbxProfile1->currentIndex(),
                           FControls->cbxProfile2->currentIndex());
    } catch (...) {
        // The profile is a convenience: a failed write is reported but does not keep the program
        // open.
        ApplicationException(std::current_exception());
    }
    if (RunGoing()) {
        TMessages::Warning(Text("Dialog", "BeforeExit"), Text("Dialog", "Exit"), this);
        return false;
    }
    emit Closing();
    return true;
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmMain::FormResize() {
    if (width() < MinWidth || height() < MinHeight)
        resize(std::max(width(), MinWidth), std::max(height(), MinHeight));
}

namespace {

bool IsActivationKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

// The output folder is chosen by a click on its field or, from the keyboard, Enter or Space in it.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        TMainLayout::Arrange(*FControls, centralWidget()->size(), FRunMode.RunMode);
    if (FListCommands && watched == FControls->edOutPath &&
        (event->type() == QEvent::MouseButtonRelease || IsActivationKey(event)))
        FListCommands->ChooseOutputFolder();
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && FListCommands && !RunGoing()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    if (!FListCommands) return;
    event->acceptProposedAction();
    FListCommands->Drop(*event->mimeData());
}

// The drop-down menus of the Add, Stop and snapshot-folder buttons, and the list's context menu
// (also over the empty-list picture).
void TfrmMain::AttachPopupMenus() {
    TMainControls& c = *FControls;
    c.btnAdd->setMenu(FMenus->popupMenuAdd);
    c.btnAdd->setPopupMode(QToolButton::InstantPopup);
    c.btnStop->setMenu(FMenus->popupMenuStop);
    c.PreviewGroup->SnapshotFolder->setMenu(FMenus->pupmenuSnapshop);
    c.PreviewGroup->SnapshotFolder->setPopupMode(QToolButton::InstantPopup);
    for (QWidget* area : {static_cast<QWidget*>(c.lvFiles), c.pnlImage1}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        // While a run goes on the stop menu takes the place of the list's own.
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](QPoint pos) { ListContextMenu()->popup(area->mapToGlobal(pos)); });
    }
}

QMenu* TfrmMain::ListContextMenu() const {
    return RunGoing() ? FMenus->popupMenuStop : FMenus->popupMenuList;
}

void TfrmMain::menuAfterDoneClick(QAction* entry) {
    FProgramSettings.AfterDone = entry->data().toInt();
}

void TfrmMain::SetRunModeChoice(const TRunModeChoice& choice) {
    FRunMode = choice;
    if (FListCommands) FListCommands->SetWizardMode(choice.RunMode == WizardRunMode);
    ApplyRunModeLayout();
}

void TfrmMain::SetProgramSettings(const TProgramSettings& settings) {
    FProgramSettings = settings;
    FSnapshotCommands->SetImageFormats(settings.ImageFormats);
    if (QAction* entry = FMenus->AfterDoneEntry(settings.AfterDone)) entry->setChecked(true);
}

} // namespace lumavid

/*
 * Builds the main window and takes it through set-up, first show, resizing and closing. The
 * constructor creates controls and menus, then FormCreate runs steps that depend on each other:
 * the program path, the language texts, the settings with the engine libraries, and the profile
 * catalogue. Layout waits for the first show and is repeated whenever the central widget changes
 * size. Every close request goes through FormCloseQuery, which looks at Converting and Merging.
 */
#include "app/MainFrm.h"

#include "app/Application.h"
#include "app/Artwork.h"
#include "app/MainLayout.h"
#include "app/Messages.h"
#include "app/ProfileSelectors.h"
#include "core/AppPaths.h"
#include "core/JobRecord.h"
#include "core/Language.h"
#include "core/OptionsFile.h"
#include "engine/runtime/FFmpegLoader.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>

namespace lumavid {

namespace {

QString Text(std::string_view section, std::string_view key) {
    return QString::fromStdString(Lang(section, key));
}

} // namespace

TfrmMain::TfrmMain(const QString& programFolder) {
    // The controls are built on the central widget and the popup menus join FControls with FMenus,
    // so this order must stay.
    setCentralWidget(new QWidget(this));
    centralWidget()->installEventFilter(this);
    FControls = std::make_unique<TMainControls>(centralWidget());
    FMenus = std::make_unique<TMainMenus>(menuBar(), this);
    AttachPopupMenus();
    setMinimumSize(MinWidth, MinHeight);
    resize(960, 600);
    // Puts the window's middle on the screen's, using the size set just above: on a free area of
    // 1920x1080 at the origin, (959, 539) - (479, 299) = (480, 240).
    move(screen()->availableGeometry().center() - rect().center());
    FormCreate(programFolder);
}

TfrmMain::~TfrmMain() = default;

// Steps of the window's creation, in order. A catalogue that cannot be loaded ends the set-up.
void TfrmMain::FormCreate(const QString& programFolder) {
    // Comes first because the language file and the engine library folder are both found through
    // AppPath().
    SetAppPath((programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
                   .toStdString());
    InitInterface();
    // Loaded before Initialize, whose error message for missing engine libraries already takes its
    // texts from here.
    LoadLanguageFile(AppPath() + "Languages/En.lang");
    Initialize();
    // Needs StartProfile1 and StartProfile2, which Initialize reads. On failure the return skips
    // the connections and commands below, so the window stays only partly set up.
    if (!LoadProfileCatalogue()) {
        TMessages::Error(Text("Dialog", "OpenDefaultFileErr"), "Lumavid", this);
        Terminate();
        return;
    }
    // The output folder is read from the edit field, which Initialize has just filled.
    DeleteTempFile(FControls->edOutPath->text().toStdString());
    SetApplicationTitle("Lumavid");
    setWindowTitle("Lumavid");
    if (TLumavidApplication* app = TLumavidApplication::Instance())
        app->SetOnException(ApplicationException);
    setAcceptDrops(true);

    // Inserting, removing and resetting are the ways the row count changes; a reset also covers
    // the swap of the whole job list.
    connect(FControls->FilesModel, &QAbstractItemModel::rowsInserted, this,
            &TfrmMain::UpdateEmptyListPicture);
    connect(FControls->FilesModel, &QAbstractItemModel::rowsRemoved, this,
            &TfrmMain::UpdateEmptyListPicture);
    connect(FControls->FilesModel, &QAbstractItemModel::modelReset, this,
            &TfrmMain::UpdateEmptyListPicture);
    connect(FMenus->MainMenuExit, &QAction::triggered, this, &QWidget::close);
    connect(FMenus->AfterDoneGroup, &QActionGroup::triggered, this, &TfrmMain::menuAfterDoneClick);
    InitShellCommands();
    // The signals report only later changes, so the picture's first state is set by hand.
    UpdateEmptyListPicture();
}

// The header pictures, the placing of the picture buttons and the edit start values.
void TfrmMain::InitInterface() {
    setWindowIcon(ProgramIcon());
    const QSize buttonSize = ResourceSize("ADDimage");
    // Centres the buttons in the header, one pixel higher. All three take the size of the Add
    // picture.
    const int top = (THeaderPanel::Height - buttonSize.height()) / 2 - 1;
    int left = 10;
    for (auto [button, image] : {std::pair{FControls->btnAdd, "ADDimage"},
                                 {FControls->btnEdit, "EDITimage"},
                                 {FControls->btnOptions, "OPTimage"}}) {
        button->setIcon(ResourcePixmap(image));
        button->setIconSize(buttonSize);
        button->setGeometry(left, top, buttonSize.width(), buttonSize.height());
        // Leaves 6 pixels between buttons: a width of 60 gives left edges 10, 76 and 142.
        left += buttonSize.width() + 6;
    }
    EditDefaults() = TEditSettings{};
}

// Built-in values, the engine libraries, the stored settings and the folders.
void TfrmMain::Initialize() {
    // Runs before ReadProgramSettings. The built-in values below hold while the engine libraries
    // load and are then replaced by the stored ones, except Converting, which is no setting.
    EnsureOptionsFile();
    ThreadCount = 1;
    ThreadPriority = 2;
    Converting = false;
    AfterConversionDoneMode = 0;
    ImageFormats = 0;
    ShowRTPreview = true;
    LoadEngineLibraries();

    const TProgramSettings settings = ReadProgramSettings();
    ThreadCount = settings.ThreadCount;
    ThreadPriority = settings.ThreadPriority;
    ShowRTPreview = settings.ShowRTPreview;
    AfterConversionDoneMode = settings.AfterDone;
    ImageFormats = settings.ImageFormats;
    AutoCheckNewVer = settings.AutoCheckNewVer;

    CreateDefaultFolders();
    // A stored mode without a menu entry checks nothing, but AfterConversionDoneMode keeps its
    // value.
    if (QAction* entry = FMenus->AfterDoneEntry(AfterConversionDoneMode)) entry->setChecked(true);
    FControls->edOutPath->setText(QString::fromStdString(ReadVideoOPP()));
    SnapshotFolder = ReadImgOPP();
    // Only remembered here; LoadProfileCatalogue hands them to the selectors later.
    const TStartProfiles profiles = ReadStartProfiles();
    StartProfile1 = profiles.StartProfile1;
    StartProfile2 = profiles.StartProfile2;
}

// A program without its engine libraries cannot convert anything: the user is told and the
// application is asked to terminate, while the rest of the set-up still runs.
void TfrmMain::LoadEngineLibraries() {
    TFFmpegLoader& loader = GlobalLoader();
    // The path has to be set before Load, which looks for the libraries there.
    loader.SetLibraryPath(AppPath() + "bin/Qorvdll");
    if (!loader.Load(ConverterLibraries)) {
        TMessages::Error(Text("Dialog", "LoadLibErr"), Text("Dialog", "CaptionError"), this);
        Terminate();
    }
}

// Turns any exception from building the selectors into false and leaves the pointer empty, so
// ProfileSelectors() returns nullptr.
bool TfrmMain::LoadProfileCatalogue() {
    try {
        FProfileSelectors = std::make_unique<TProfileSelectors>(
            FControls->cbxProfile1, FControls->cbxProfile2, WritableDataFile("Lumavid.qrv"),
            StartProfile1, StartProfile2);
        return true;
    } catch (...) {
        FProfileSelectors.reset();
        return false;
    }
}

void TfrmMain::Terminate() {
    // quit() has no effect before the event loop runs, which is the usual moment for building a
    // window; the flag still tells the creator that the program should end.
    FTerminated = true;
    QCoreApplication::quit();
}

void TfrmMain::UpdateEmptyListPicture() {
    FControls->pnlImage1->setVisible(FControls->lvFiles->model()->rowCount() == 0);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again after hiding or minimising, but the first-show work must run once.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    // Texts go first: the layout measures the list buttons' captions to get their widths.
    UpdateLanguage();
    ApplyRunModeLayout();
    raise();
    activateWindow();
}

void TfrmMain::ApplyRunModeLayout() {
    const bool wizard = RunMode == WizardRunMode;
    FControls->Image1->setPixmap(ResourcePixmap(wizard ? "FG1image" : "FGimage"));
    TMainLayout::Arrange(*FControls, centralWidget()->size(), RunMode);
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // ActivationChange is sent on losing activation too, so isActiveWindow() picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FActivated) {
        FActivated = true;
        FormActivate();
    }
}

void TfrmMain::FormActivate() {
    activateWindow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // An event that is not accepted keeps the window open.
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
    if (Converting || Merging) {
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
    // Raises only the side that is too small: 700x600 becomes 791x600. The resize event this
    // causes finds both sides large enough, so it ends there.
    if (width() < MinWidth || height() < MinHeight)
        resize(std::max(width(), MinWidth), std::max(height(), MinHeight));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // The central widget is watched, not the window, because its size leaves out the menu bar and
    // is the area Arrange divides. The event is passed on, so the widget still handles it.
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        TMainLayout::Arrange(*FControls, centralWidget()->size(), RunMode);
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without URLs are not accepted here.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The drop-down menus of the Add, Stop and snapshot-folder buttons, and the list's context menu
// (also over the empty-list picture).
void TfrmMain::AttachPopupMenus() {
    TMainControls& c = *FControls;
    c.btnAdd->setMenu(FMenus->popupMenuAdd);
    c.btnAdd->setPopupMode(QToolButton::InstantPopup);
    c.btnStop->setMenu(FMenus->popupMenuStop);
    c.btnSnapshotFolder->setMenu(FMenus->pupmenuSnapshop);
    c.btnSnapshotFolder->setPopupMode(QToolButton::InstantPopup);
    // The cast gives both entries one pointer type, which the braced list needs.
    for (QWidget* area : {static_cast<QWidget*>(c.lvFiles), c.pnlImage1}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position is relative to the widget that was clicked, so that same widget must map it
        // to the screen.
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](QPoint pos) { FMenus->popupMenuList->popup(area->mapToGlobal(pos)); });
    }
}

void TfrmMain::menuAfterDoneClick(QAction* entry) {
    // Each entry carries its mode number as data; the choice is only kept in memory here.
    AfterConversionDoneMode = entry->data().toInt();
}

} // namespace lumavid

#pragma once

#include "app/MainControls.h"
#include "app/MainMenus.h"

#include <QMainWindow>
#include <memory>
#include <string>

namespace lumavid {

class THelpCommands;
class TProfileSelectors;
struct TMainSetValues;
enum class TMainSetPage;

// The main window. Its creation (FormCreate) finds the program folder, loads the language file, the
// engine libraries, the options and the profile catalogue and prepares the folders; a failure that
// makes the program unusable shows its message and asks the application to terminate
// (Terminated()). The first show applies the language texts and the run-mode layout. The window
// refuses to close while a conversion or a merge runs. UI thread only.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // programFolder is the folder of the program's files; empty means the executable's folder.
    explicit TfrmMain(const QString& programFolder = {});
    ~TfrmMain() override;

    // True once the window asked the application to terminate (the program cannot run).
    bool Terminated() const { return FTerminated; }

    TMainControls& Controls() { return *FControls; }
    TMainMenus& Menus() { return *FMenus; }
    // The profile selectors over cbxProfile1/cbxProfile2; nullptr when the catalogue could not be
    // loaded.
    TProfileSelectors* ProfileSelectors() { return FProfileSelectors.get(); }

    // Shows the empty-list picture exactly when the file list has no rows.
    void UpdateEmptyListPicture();

    // Opens the program settings dialog on the given page and takes over, stores and applies
    // what it hands back (btnOptions opens the first page).
    void OpenProgramOptions(TMainSetPage page);
    // The Help menu's commands and the update check; nullptr when the set-up was cut short.
    THelpCommands* HelpCommands() { return FHelpCommands; }

    // Program settings (read from the options file at creation).
    int ThreadCount = 1;
    int ThreadPriority = 2;
    int AfterConversionDoneMode = 0;
    int ImageFormats = 0;
    bool ShowRTPreview = true;
    bool AutoCheckNewVer = true;
    std::string SnapshotFolder;
    int StartProfile1 = 0;
    int StartProfile2 = 0;

    // A conversion run (resp. a merge) is in progress; closing is refused meanwhile.
    bool Converting = false;
    bool Merging = false;

    static constexpr int MinWidth = 791;
    static constexpr int MinHeight = 487;

signals:
    // Emitted when closing has been allowed, before the window goes: whoever attached handlers to
    // the engines or the player detaches them here, so that no event reaches a closing window.
    void Closing();
    // The program settings dialog has been left; whoever applies a setting elsewhere (the
    // engines' realtime preview) reads it again.
    void ProgramSettingsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QString& programFolder);
    void AttachPopupMenus();
    void InitInterface();
    void Initialize();
    void LoadEngineLibraries();
    bool LoadProfileCatalogue();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormResize();
    void UpdateLanguage();
    void ApplyRunModeLayout();
    void menuAfterDoneClick(QAction* entry);
    void Terminate();
    void InitShellCommands();
    void btnOptionsClick();
    TMainSetValues ProgramOptionValues() const;
    void ApplyProgramOptionValues(const TMainSetValues& values);
    void ApplyPreviewSettings();

    std::unique_ptr<TMainControls> FControls;
    std::unique_ptr<TMainMenus> FMenus;
    std::unique_ptr<TProfileSelectors> FProfileSelectors;
    bool FShown = false;     // FormShow has run
    bool FActivated = false; // FormActivate has run
    bool FTerminated = false;

    THelpCommands* FHelpCommands = nullptr; // owned by the window
};

} // namespace lumavid

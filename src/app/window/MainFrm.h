#pragma once

// app/window: the main window (TfrmMain) with its controls, menus and layout, and the one place
// that shows its state in its list and run controls (WindowStatus).

#include "app/preview/PreviewControl.h"
#include "app/window/MainControls.h"
#include "app/window/MainMenus.h"
#include "core/settings/OptionsFile.h"

#include <QMainWindow>
#include <memory>
#include <string>

namespace lumavid {

class THelpCommands;
class TMergePreview;
class TProfileEditing;
class TProfileSelectors;
class TRealtimePreview;
class TSnapshotCommands;
class TFFmpegVCL;
class TCatalogueJobSource;
class TEngineTasks;
class TJobList;
class TWindowStatus;
class TListCommands;
class TSavedListSession;
class TFrameOverlay;
class TConversionEngine;
class TAfterDoneActions;
class TSessionServices;
class TConversionDriver;
class TQualityForecasts;
class TMergeMode;
struct TMainSetValues;
struct TProfileChange;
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
    // The file list and its commands; nullptr when the catalogue could not be loaded.
    TJobList* JobList() { return FJobList.get(); }
    // What the window is doing; every list and run control follows it.
    TWindowStatus* Status() { return FStatus.get(); }
    TListCommands* ListCommands() { return FListCommands.get(); }
    // Keeps the list on disk; nullptr when the catalogue could not be loaded.
    TSavedListSession* ListSaving() { return FListSaving.get(); }
    // Once the window is shown: the unfinished jobs of the last session are offered for restore.
    void OfferRestore();
    // The conversion engine; its tasks are the jobs of the list.
    TFFmpegVCL* QorvFFmpeg() { return FQorvFFmpeg.get(); }
    // The merge engine (one task whose inputs are all the files); nullptr as MergeMode.
    TFFmpegVCL* QorvFFmpegMerge() { return FQorvFFmpegMerge.get(); }
    // Runs the jobs of the list; nullptr when the catalogue could not be loaded.
    TConversionDriver* Driver() { return FDriver.get(); }
    TQualityForecasts* QualityForecasts() { return FQualityForecasts.get(); }
    // The preview player group (player, panel, buttons, slider).
    TPreviewControl& Preview() { return *FPreview; }
    // Joins the list into one file; nullptr when the catalogue could not be loaded.
    TMergeMode* MergeMode() { return FMergeMode.get(); }
    // The changes of the catalogue made by the profile editor (ExecProfileEditor, Settings.h);
    // nullptr when the catalogue could not be loaded.
    TProfileEditing* ProfileEditing() { return FProfileEditing.get(); }

    // Shows the empty-list picture exactly when the file list has no rows.
    void UpdateEmptyListPicture();

    // Opens the program settings dialog on the given page and takes over, stores and applies
    // what it hands back (btnOptions opens the first page).
    void OpenProgramOptions(TMainSetPage page);
    // The Help menu's commands and the update check; nullptr when the set-up was cut short.
    THelpCommands* HelpCommands() { return FHelpCommands; }
    // The realtime preview tabs of a conversion run, the merge picture and the snapshot controls.
    TRealtimePreview* RealtimePreview() { return FRealtimePreview; }
    TMergePreview& MergePreview() { return *FMergePreview; }
    TSnapshotCommands& SnapshotCommands() { return *FSnapshotCommands; }

    // The program settings: read from the options file at creation, changed by the Options dialog
    // and the after-done menu. Setting them also ticks the after-done menu's entry.
    const TProgramSettings& ProgramSettings() const { return FProgramSettings; }
    void SetProgramSettings(const TProgramSettings& settings);
    // The run mode (standard until set; the start sets the stored or chosen one) and whether the
    // chooser is shown at the next start. Setting it lays the window out for the mode.
    int RunMode() const { return FRunMode.RunMode; }
    const TRunModeChoice& RunModeChoice() const { return FRunMode; }
    void SetRunModeChoice(const TRunModeChoice& choice);

    // A conversion run is in progress (until its outputs have their final names).
    bool Converting() const;
    // A conversion or a merge is in progress; closing is refused meanwhile.
    bool RunGoing() const;
    // The list's context menu: the stop menu while a conversion or a merge runs.
    QMenu* ListContextMenu() const;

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
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TProgramSettings FProgramSettings;
    TRunModeChoice FRunMode;
    TStartProfiles FStartProfiles; // the profile chosen when the program last closed
    // The language file chosen in the program settings; empty: the system's language.
    std::string FLanguageChoice;
    void FormCreate(const QString& programFolder);
    void AttachPopupMenus();
    void InitInterface();
    void Initialize();
    void LoadEngineLibraries();
    bool LoadProfileCatalogue();
    void CreateFileList();
    void CreateDriver();
    void CreateMergeMode();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void FormResize();
    void UpdateLanguage();
    void ApplyRunModeLayout();
    void ConnectListControls();
    void ConnectMergeControls();
    void ConnectRunControls();
    void menuAfterDoneClick(QAction* entry);
    std::optional<TPreviewControl::TRowSource> PreviewSource(int row) const;
    void btnSettingsClick();
    void JobsFollowProfile(const TProfileChange& change);
    void Terminate();
    void InitShellCommands();
    void btnOptionsClick();
    TMainSetValues ProgramOptionValues() const;
    void ApplyProgramOptionValues(const TMainSetValues& values);
    void ApplyLanguageChoice(const std::string& choice);
    void ApplyPreviewSettings();
    void CreateSnapshotCommands();
    void InitPreviews();

    std::unique_ptr<TMainControls> FControls;
    std::unique_ptr<TMainMenus> FMenus;
    std::unique_ptr<TProfileSelectors> FProfileSelectors;
    std::unique_ptr<TFFmpegVCL> FQorvFFmpeg;
    std::unique_ptr<TCatalogueJobSource> FJobSource;
    std::unique_ptr<TEngineTasks> FEngineTasks;
    std::unique_ptr<TJobList> FJobList;
    std::unique_ptr<TWindowStatus> FStatus;
    std::unique_ptr<TListCommands> FListCommands;
    std::unique_ptr<TSavedListSession> FListSaving; // before the list it saves goes
    std::unique_ptr<TPreviewControl> FPreview;
    std::unique_ptr<TProfileEditing> FProfileEditing;
    std::unique_ptr<TFrameOverlay> FOverlay;
    std::unique_ptr<TConversionEngine> FConversion;
    std::unique_ptr<TAfterDoneActions> FAfterDone;
    std::unique_ptr<TSessionServices> FSession;
    std::unique_ptr<TConversionDriver> FDriver; // it uses every member above
    std::unique_ptr<TQualityForecasts> FQualityForecasts; // follows the list and the driver
    std::unique_ptr<TFFmpegVCL> FQorvFFmpegMerge;
    std::unique_ptr<TConversionEngine> FMergeRun;
    std::unique_ptr<TMergeMode> FMergeMode; // after the driver, which it uses
    bool FShown = false;                    // FormShow has run
    bool FActivated = false;                // FormActivate has run
    bool FTerminated = false;

    THelpCommands* FHelpCommands = nullptr;         // owned by the window
    TRealtimePreview* FRealtimePreview = nullptr;   // owned by the window
    TSnapshotCommands* FSnapshotCommands = nullptr; // owned by the window
    std::unique_ptr<TMergePreview> FMergePreview;
};

} // namespace lumavid

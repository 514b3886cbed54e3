// The main window's program settings, Help menu and update check.

#include "app/list/FilesModel.h"
#include "app/preview/SnapshotCommands.h"
#include "app/settings/HelpCommands.h"
#include "app/settings/MainSet.h"
#include "app/settings/OptionsWrite.h"
#include "app/window/MainFrm.h"
#include "app/window/WindowStatus.h"
#include "core/list/JobList.h"
#include "core/settings/LanguageChoice.h"
#include "core/settings/MainSetValues.h"
#include "core/settings/OptionsFile.h"

namespace lumavid {

void TfrmMain::InitShellCommands() {
    FHelpCommands = new THelpCommands(this);
    // The request goes through the window's ordinary close, so the closing checks still apply and
    // a running conversion or merge can refuse it.
    connect(FHelpCommands, &THelpCommands::TerminateRequested, this, &QWidget::close);
    // Each row ties a menu entry to a command without parameters. A further command of that shape
    // needs only a new row.
    const std::pair<QAction*, void (THelpCommands::*)()> entries[] = {
        {FMenus->menuHelpcontent, &THelpCommands::OpenHelpContent},
        {FMenus->menuProductPage, &THelpCommands::OpenProductPage},
        {FMenus->menuSupport, &THelpCommands::OpenSupportPage},
        {FMenus->menuCheckforupdates, &THelpCommands::CheckForUpdates},
    };
    // An entry is enabled only after its handler is connected, so it cannot be chosen while it
    // would do nothing.
    for (const auto& [entry, command] : entries) {
        connect(entry, &QAction::triggered, FHelpCommands, command);
        entry->setEnabled(true);
    }
    // The lambda drops the checked flag that triggered carries and calls ShowAbout without
    // arguments.
    connect(FMenus->menuAbout, &QAction::triggered, FHelpCommands,
            [this] { FHelpCommands->ShowAbout(); });
    FMenus->menuAbout->setEnabled(true);
    connect(FControls->btnOptions, &QToolButton::clicked, this, &TfrmMain::btnOptionsClick);
    FControls->btnOptions->setEnabled(true);
    connect(FMenus->menuOptions, &QAction::triggered, this, &TfrmMain::btnOptionsClick);
    FMenus->menuOptions->setEnabled(true);
}

void TfrmMain::btnOptionsClick() {
    OpenProgramOptions(TMainSetPage::Cpu);
}

// What the dialog hands back applies to this run even when the options file cannot take it.
void TfrmMain::OpenProgramOptions(TMainSetPage page) {
    TfrmMainSet dialog(ProgramOptionValues(), page, this);
    dialog.exec();
    // The values are read and applied however the dialog was left. Whether it was accepted matters
    // only to StoreMainSetValues, which is told so.
    const TMainSetValues values = dialog.Values();
    ApplyProgramOptionValues(values);
    WriteOptionsOrWarn([&] { StoreMainSetValues(values, dialog.WasAccepted()); }, this);
    ApplyPreviewSettings();
    // The signal has to come last. Ticking a cleared preview box in ApplyPreviewSettings switches
    // the engine's preview on without looking at ShowRTPreview; the handler of this signal then
    // combines both. With the setting off, the result is off again.
    emit ProgramSettingsChanged();
}

TMainSetValues TfrmMain::ProgramOptionValues() const {
    TMainSetValues v;
    v.Settings = FProgramSettings;
    v.ShowRunMode = FRunMode.ShowRunMode;
    v.OutputFolder = FControls->edOutPath->text().toStdString();
    // The snapshot commands must exist by now, as they are used without a null check.
    v.SnapshotFolder = FSnapshotCommands->Folder();
    v.Language = FLanguageChoice;
    v.LanguageFiles = FindLanguageFiles(LanguageFolder());
    return v;
}

void TfrmMain::ApplyProgramOptionValues(const TMainSetValues& v) {
    SetProgramSettings(v.Settings);
    // The flag is set directly because SetRunModeChoice would also lay the window out again, and
    // the run mode itself has not changed.
    FRunMode.ShowRunMode = v.ShowRunMode;
    FControls->edOutPath->setText(QString::fromStdString(v.OutputFolder));
    // The list takes the folder as the edit field now holds it, so the two agree. Without a
    // catalogue there is no list to tell.
    if (FJobList) FJobList->SetOutputFolder(NameBytes(FControls->edOutPath->text()));
    FSnapshotCommands->SetFolder(v.SnapshotFolder);
    ApplyLanguageChoice(v.Language);
}

// Another language shows at once in this window; the other windows take it when they are next
// opened.
void TfrmMain::ApplyLanguageChoice(const std::string& choice) {
    if (choice == FLanguageChoice) return;
    FLanguageChoice = choice;
    LoadProgramLanguage(FLanguageChoice);
    // Before the first show nothing needs redrawing, since that show applies the texts itself.
    if (FShown) UpdateLanguage();
}

// The realtime previews are switched on again; their groups show only during a run.
void TfrmMain::ApplyPreviewSettings() {
    FControls->chbRealtimePreview->setChecked(true);
    FControls->chbRealtimePreview1->setChecked(true);
    FControls->gbFramePreview->setVisible(Converting() && FProgramSettings.ShowRTPreview);
    // FStatus may be null, so it is tested before its state is read.
    FControls->gbFramePreview1->setVisible(FStatus &&
                                           FStatus->State().Activity == TActivity::Merging &&
                                           FProgramSettings.ShowRTPreview);
}

} // namespace lumavid

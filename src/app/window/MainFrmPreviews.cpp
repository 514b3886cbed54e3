// The main window's realtime previews and snapshot controls.

#include "app/list/FilesModel.h"
#include "app/preview/SnapshotCommands.h"
#include "app/run/ConversionDriver.h"
#include "app/run/MergeMode.h"
#include "app/settings/MainSet.h"
#include "app/window/MainFrm.h"
#include "core/jobs/JobRecord.h"
#include "core/list/JobList.h"
#include "engine/component/FFmpegVCL.h"
#include "preview/realtime/MergePreview.h"
#include "preview/realtime/RealtimePreview.h"
#include "preview/widget/PreviewPlayer.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QTabWidget>

namespace lumavid {

// The snapshot button takes the player's picture and names it after the selected job's input; the
// snapshot folder's menu opens or chooses the folder.
void TfrmMain::CreateSnapshotCommands() {
    FSnapshotCommands = new TSnapshotCommands(*this, *FControls->PreviewGroup);
    FSnapshotCommands->SetSettingsOpener([this] { OpenProgramOptions(TMainSetPage::General); });
    FSnapshotCommands->SetPictureSource([this] {
        qint64 pts = 0;
        return FPreview->Player().CurrentFrame(pts);
    });
    FSnapshotCommands->SetInputSource([this] {
        const int row = FPreview->SelectedRow();
        return FJobList && row >= 0 && row < FJobList->Count() ? FJobList->Record(row).FileName
                                                               : std::string();
    });
    connect(FMenus->pupmenuOpenfolder, &QAction::triggered, FSnapshotCommands,
            &TSnapshotCommands::OpenFolder);
    connect(FMenus->pupmenuSelectImageFolder, &QAction::triggered, FSnapshotCommands,
            &TSnapshotCommands::ChooseFolder);
    FMenus->pupmenuOpenfolder->setEnabled(true);
    FMenus->pupmenuSelectImageFolder->setEnabled(true);
}

// The tabs follow the conversion engine's tasks: they are bound as a run starts (the engine holds
// the list's jobs by then) and the group shows for the run when the setting asks for it. The
// merge picture is fed by the merge engine.
void TfrmMain::InitPreviews() {
    TMainControls& c = *FControls;
    FRealtimePreview = new TRealtimePreview(c.PageControlFPreview, c.gbRealtimePreview, this);
    FMergePreview = std::make_unique<TMergePreview>(c.ImageMerge);
    connect(c.chbRealtimePreview1, &QCheckBox::toggled, c.gbRealtimePreview1, &QWidget::setVisible);
    if (!FDriver) return;

    FRealtimePreview->SetEnabled(*FQorvFFmpeg, FProgramSettings.ShowRTPreview);
    FRealtimePreview->SetJobNameLookup([this](const QString& workingName) {
        const std::vector<std::string>& working = FJobList->FOutFileList();
        for (std::size_t i = 0; i < working.size(); ++i)
            if (QFileInfo(QString::fromStdString(working[i])).fileName() == workingName)
                return QString::fromStdString(FJobList->Record(int(i)).OutputFileName);
        return QString();
    });
    connect(c.chbRealtimePreview, &QCheckBox::toggled, this,
            [this](bool checked) { FRealtimePreview->SetEnabled(*FQorvFFmpeg, checked); });
    connect(this, &TfrmMain::ProgramSettingsChanged, this, [this] {
        FRealtimePreview->SetEnabled(*FQorvFFmpeg, FProgramSettings.ShowRTPreview &&
                                                       FControls->chbRealtimePreview->isChecked());
    });
    connect(FDriver.get(), &TConversionDriver::RunStarted, this, [this] {
        // The realtime preview's box is offered for runs of one job at a time.
        FControls->chbRealtimePreview->setVisible(FProgramSettings.ThreadCount <= 1);
        if (!FControls->chbRealtimePreview->isEnabled())
            FControls->chbRealtimePreview->setChecked(true);
        FRealtimePreview->AttachTasks(*FQorvFFmpeg);
        FControls->gbFramePreview->setVisible(FProgramSettings.ShowRTPreview);
        FControls->gbFramePreview->raise();
    });
    connect(FDriver.get(), &TConversionDriver::RunEnded, this,
            [this] { FControls->gbFramePreview->hide(); });
    connect(this, &TfrmMain::Closing, FRealtimePreview, &TRealtimePreview::DetachAll);

    FQorvFFmpegMerge->SetOnPreviewBitmap([this](TCustomFFmpegVCL*, const TPreviewInfo& info) {
        FMergePreview->PreviewBitmap(info);
    });
    connect(this, &TfrmMain::Closing, this,
            [this] { FQorvFFmpegMerge->SetOnPreviewBitmap(nullptr); });
    connect(c.chbRealtimePreview1, &QCheckBox::toggled, this, [this](bool checked) {
        FQorvFFmpegMerge->SetPreviewBitmap(FProgramSettings.ShowRTPreview && checked);
    });
    // A merge's tasks are in place when it reports that it started.
    connect(FMergeMode.get(), &TMergeMode::MergingChanged, this, [this](bool merging) {
        if (merging)
            FControls->gbRealtimePreview1->setTitle(
                DisplayName(FMergeMode->Row().SubItems[siOutput]));
        if (merging)
            FQorvFFmpegMerge->SetPreviewBitmap(FProgramSettings.ShowRTPreview &&
                                               FControls->chbRealtimePreview1->isChecked());
        FControls->gbFramePreview1->setVisible(merging && FProgramSettings.ShowRTPreview);
        FControls->gbFramePreview1->raise();
    });
}

} // namespace lumavid

/*
 * Joins the list's files through a single engine task and keeps the merged row in step with the
 * jobs. Changes in the list model lead to Rebuild or UpdateMergeItem, which work out FRow again,
 * while the driver's hooks lead to StartMerge, either in place of a conversion or after one with
 * the reload held. The run then reports through Progress and Terminate, and its end goes to
 * EndOfMerge, which settles the output's name and hands control back to the driver. FMerging
 * separates the two phases: the row's settings are frozen while it is set, and engine events are
 * ignored while it is not.
 */
#include "app/run/MergeMode.h"

#include "app/list/FilesModel.h"
#include "app/run/ConversionDriver.h"
#include "app/run/ConversionEngine.h"
#include "app/ui/Messages.h"
#include "app/window/Application.h"
#include "app/window/WindowStatus.h"
#include "core/jobs/FailureText.h"
#include "core/jobs/FinalNames.h"
#include "core/jobs/MergeJob.h"
#include "core/jobs/OutputNaming.h"
#include "core/list/JobList.h"
#include "core/list/ProgressText.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "engine/component/FFmpegVCL.h"

#include <QTimer>
#include <algorithm>

namespace lumavid {

TMergeMode::TMergeMode(QWidget* window, TWindowStatus& status, TJobList& list, TFilesModel& model,
                       TConversionDriver& driver, TFFmpegVCL& engine, TConversionEngine& run,
                       TMergeSettings settings)
    : FWindow(window), FStatus(status), FList(list), FModel(model), FDriver(driver),
      FEngine(engine), FRun(run), FSettings(std::move(settings)) {
    FRun.SetHandlers({[this](const TProgressInfo& info) { Progress(info); },
                      [this](const TTerminateInfo& info) { Terminate(info); }});
    Connect();
}

// A merge still going is stopped (waiting for its thread) so that no event reaches this object.
TMergeMode::~TMergeMode() {
    // The handlers go first, because StopAll serves the UI thread while it waits and could
    // otherwise deliver events to an object being destroyed.
    FRun.SetHandlers({});
    if (FMerging) FRun.StopAll();
    FDriver.SetStartOverride({});
    if (FOn) FModel.ShowMergedRow(nullptr);
}

void TMergeMode::Connect() {
    // The jobs change under the merged row: new totals, and a fresh name for an added job.
    connect(&FModel, &QAbstractItemModel::rowsInserted, this, [this] {
        // FShowing is set while SetOn adds the merged row itself, so that insertion is not taken
        // for a new job.
        if (!FShowing && FOn && !FMerging) Rebuild();
    });
    connect(&FModel, &QAbstractItemModel::rowsRemoved, this, &TMergeMode::JobRowsChanged);
    connect(&FModel, &QAbstractItemModel::modelReset, this, &TMergeMode::JobRowsChanged);
    connect(&FModel, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& top) {
        // The merged row's own changes are left out because UpdateMergeItem announces one each
        // time and would be called again by it. While the driver is busy, changes to the job rows
        // do not renew the totals.
        if (!FModel.IsMergedRow(top.row()) && !FDriver.Busy()) JobRowsChanged();
    });

    FDriver.SetStartOverride([this] {
        // Returning false lets the driver convert as usual. Once the merge has taken Start over
        // the answer is true even if StartMerge refuses, so a refused merge does not turn into a
        // conversion.
        if (!FOn || Source() != TMergeSource::InputFiles) return false;
        StartMerge(TMergeSource::InputFiles);
        return true;
    });
    // The output files are joined once the run is over, before the reload names them.
    connect(&FDriver, &TConversionDriver::RunEnded, this, [this](bool stoppedAll) {
        if (!FOn || Source() != TMergeSource::OutputFiles || stoppedAll) return;
        // The hold has to be placed while RunEnded is being handled. The merge itself waits for
        // the next turn of the event loop, and if it cannot start the reload is released with
        // false, so the conversion is still reported.
        FDriver.HoldReload();
        FAfterConversion = true;
        QTimer::singleShot(0, this, [this] {
            if (StartMerge(TMergeSource::OutputFiles)) return;
            FAfterConversion = false;
            FDriver.ReleaseReload(false);
        });
    });
}

void TMergeMode::SetSource(TMergeSource source) {
    FSource = source;
    UpdateMergeItem();
}

void TMergeMode::SelectionChanged() {
    // The merged row shows its profile in the selectors, as a job's row shows the job's.
    if (FOn && !FMerging && FSettings.ShowProfile && FStatus.SelectedRow() == FList.Count())
        FSettings.ShowProfile(FProfile1, FProfile2);
}

// ---- The merged row -------------------------------------------------------------------------

void TMergeMode::SetOn(bool on) {
    if (FMerging) return;
    on = on && FList.Count() > 1;
    // Emitted before the test for a change, so that whoever asked for merge mode with fewer than
    // two jobs learns that it stayed off.
    emit OnChanged(on);
    if (on == FOn) {
        if (on) Rebuild();
        return;
    }
    FOn = on;
    FStatus.SetMergeMode(on);
    // The row is filled before the model receives the pointer to it, so the list has complete
    // texts to show from the start.
    if (on) Rebuild();
    FShowing = true;
    FModel.ShowMergedRow(on ? &FRow : nullptr);
    FShowing = false;
    if (on) emit MergedRowShown(FList.Count());
}

std::string TMergeMode::OutputEnding() const {
    return GetMergeOutputOptions(ParseProfileOptions(FSettings.ProfileCell(FProfile1, FProfile2)))
        .FileExt;
}

// GetSaveMergeFN for the current profile, then the totals.
void TMergeMode::Rebuild() {
    std::tie(FProfile1, FProfile2) = FSettings.CurrentProfile();
    // The name must be in FRow before UpdateMergeItem runs, since that method builds a new row and
    // carries over only the output name found there.
    FChosenName.clear();
    FRow.SubItems[siOutput] =
        FileNameOf(MergeOutputFileName(FSettings.OutputFolder(), OutputEnding(), FileExists));
    UpdateMergeItem();
}

void TMergeMode::ProfileChosen() {
    const std::vector<int> selected = FStatus.SelectedRows();
    const bool mergedRowSelected =
        std::find(selected.begin(), selected.end(), FList.Count()) != selected.end();
    if (!FOn || FMerging || !mergedRowSelected) return;
    if (FChosenName.empty()) return Rebuild();
    std::tie(FProfile1, FProfile2) = FSettings.CurrentProfile();
    const std::string ending = OutputEnding();
    // Only the last extension of the ending is used: with the name "Trip.avi" and the ending
    // "_hd.mp4" the result is "Trip.mp4", without "_hd".
    RenameMergedOutput(WithoutLastExtension(FChosenName) +
                       ending.substr(WithoutLastExtension(ending).size()));
    UpdateMergeItem();
}

std::string TMergeMode::MergedOutputName() const {
    return FOn ? FRow.SubItems[siOutput] : std::string();
}

void TMergeMode::RenameMergedOutput(const std::string& name) {
    if (!FOn || FMerging) return;
    FChosenName = name;
    FRow.SubItems[siOutput] = name;
    FModel.MergedRowChanged();
}

void TMergeMode::UpdateMergeItem() {
    if (!FOn || FMerging) return;
    std::vector<TJobRow> rows;
    for (int i = 0; i < FList.Count(); ++i)
        rows.push_back(FList.Row(i));
    // The source matters to the totals, which is why SetSource comes through here too. Progress
    // later takes its total duration from FTotals.
    FTotals = MergeTotals(rows, Source());
    const TOutputProfileOptions profile =
        ParseProfileOptions(FSettings.ProfileCell(FProfile1, FProfile2));
    FRow = MakeMergedRow(Lang("Main", "AboveAll"), FTotals, FRow.SubItems[siOutput],
                         GetBitRateMerge(profile));
    FModel.MergedRowChanged();
}

void TMergeMode::JobRowsChanged() {
    if (FShowing || !FOn || FMerging) return;
    // One job leaves nothing to join, so removing jobs down to one switches merge mode off and
    // takes the merged row away.
    if (FList.Count() < 2)
        SetOn(false);
    else
        UpdateMergeItem();
}

// ---- The merge run --------------------------------------------------------------------------

std::vector<std::string> TMergeMode::FilesToJoin(TMergeSource source) const {
    std::vector<std::string> files;
    for (int i = 0; i < FList.Count(); ++i) {
        if (source == TMergeSource::InputFiles) {
            files.push_back(FList.Record(i).FileName);
            continue;
        }
        // A job that failed or was stopped wrote no whole output; it was reported already.
        const auto& results = FDriver.Results();
        // The bound is tested first because the results can be fewer than the jobs, for instance
        // none before the first run.
        if (std::size_t(i) < results.size() &&
            results[std::size_t(i)].Outcome == TTaskOutcome::Finished)
            files.push_back(FList.OutputPath(i));
    }
    return files;
}

bool TMergeMode::Refuse(const QString& text) {
    // Drops the inputs already added, so a refused merge leaves no half-built task in the engine.
    if (FEngine.TasksCount() > 0) FEngine.ClearTasks();
    TMessages::Warning(text, ApplicationTitle(), FWindow);
    return false;
}

bool TMergeMode::StartMerge(TMergeSource source) {
    if (!FOn || FMerging) return false;
    // Tasks left over would push the merge away from index 0, the only index whose progress is
    // shown.
    if (FEngine.TasksCount() > 0) FEngine.ClearTasks();
    const std::vector<std::string> files = FilesToJoin(source);
    if (files.empty()) return false; // no job of the run wrote a whole file; each was reported
    // A part that cannot be read, or that lacks the sound or picture the others have, fails the
    // whole merge: the file would silently miss a piece.
    std::vector<TInputFailure> failures = CheckMergeParts(files, AppPath() + "bin/Qorvdll");
    // Inputs are added only when every part passed the check; either step's failures end up in the
    // same message, one line per file.
    if (failures.empty()) failures = AddMergeInputs(FEngine, files);
    if (!failures.empty()) {
        QStringList lines;
        for (const TInputFailure& failure : failures)
            lines << DisplayName(failure.FileName) + ": " + QString::fromStdString(failure.Message);
        return Refuse(lines.join('\n'));
    }
    std::string error;
    if (!SetUpMergeOutput(FEngine, FSettings.ProfileCell(FProfile1, FProfile2),
                          FSettings.OutputFolder(), FChosenName, FOutput, error))
        return Refuse(DisplayName(FOutput.FinalFileName) + ": " + QString::fromStdString(error));

    // The name is read back from FOutput because it can differ from the one shown so far, for
    // example when a number was added to avoid an existing file.
    FRow.SubItems[siOutput] = FileNameOf(FOutput.FinalFileName);
    FRow.SubItems[siProgress] = "0";
    FRow.SubItems[siCounter] = "0";
    FModel.MergedRowChanged();
    FResult = {};
    FUserStopped = false;
    // The result and the stop flag are reset and FMerging is set before the run starts, because
    // Progress and Terminate drop whatever arrives while it is false.
    SetMerging(true);
    FRun.Start(1, 3);
    return true;
}

void TMergeMode::SetMerging(bool merging) {
    FMerging = merging;
    if (merging) FStatus.SetActivity(TActivity::Merging);
    emit MergingChanged(merging);
}

void TMergeMode::Progress(const TProgressInfo& info) {
    if (!FMerging || info.TaskIndex != 0) return;
    // Durations are in microseconds: for 200 seconds in total, a current duration of 50000000
    // gives 50000000 * 100 / 200000000 = 25 percent. With a total of zero the division is skipped
    // and the percentage stays at "0".
    const std::int64_t total = FTotals.Seconds * 1000000;
    if (total > 0) FRow.SubItems[siProgress] = std::to_string(info.CurrentDuration * 100 / total);
    // The counter goes up by one per report and is handed on as the elapsed time, which relies on
    // one report per second.
    const int counter = CounterOf(FRow) + 1;
    FRow.SubItems[siCounter] = std::to_string(counter);
    FRow.SubItems[siTime] = ElapsedRemainingStr(total, info.CurrentDuration, counter);
    FRow.SubItems[siOutSize] = MegabytesText(double(info.CurrentSize));
    FModel.MergedRowChanged();
}

void TMergeMode::Terminate(const TTerminateInfo& info) {
    if (!FMerging) return;
    // A negative index marks the end of the whole run. It comes after the task's own end, so
    // FResult is already filled when EndOfMerge reads it.
    if (info.TaskIndex < 0) {
        EndOfMerge();
        return;
    }
    FResult = ResultOf(info, true);
    if (FResult.Outcome == TTaskOutcome::Finished) {
        FRow.SubItems[siProgress] = "100";
        FRow.SubItems[siCounter] = "0";
        FModel.MergedRowChanged();
    }
}

void TMergeMode::EndOfMerge() {
    // FinishJob acts on the engine's result, and EndResult then folds its outcome back into
    // FResult, so everything below judges the merge by both.
    const TJobFinish finish = FinishJob(FOutput, FResult);
    FResult = EndResult(FOutput, FResult, finish);
    if (finish.Named) FRow.SubItems[siOutput] = FileNameOf(finish.FinalFileName);
    FEngine.ClearTasks();
    SetMerging(false);
    FRow.SubItems[siCounter] = "0";
    FModel.MergedRowChanged();
    // Read and cleared in one step, so that the next merge started directly does not release a
    // reload it never held.
    const bool afterConversion = std::exchange(FAfterConversion, false);
    // After a conversion, the window is idle once the conversion's list has been reloaded.
    FStatus.SetActivity(afterConversion ? TActivity::Finishing : TActivity::Idle);
    const bool finished = FResult.Outcome == TTaskOutcome::Finished;
    emit MergeEnded(int(FResult.Outcome));
    if (FResult.Outcome == TTaskOutcome::Failed)
        TMessages::Warning(
            DisplayName(FailureLine(FOutput.FinalFileName,
                                    PlainReason(FResult.Message, FOutput.DisableVideo))),
            ApplicationTitle(), FWindow);
    // The reload names the jobs' outputs and reports the run.
    if (afterConversion)
        FDriver.ReleaseReload(FUserStopped || !finished);
    else if (finished)
        TMessages::Information(QString::fromStdString(Lang("Dialog", "Finished")), "Lumavid",
                               FWindow);
}

void TMergeMode::Pause() {
    // The window's status decides whether pausing is possible now, which also turns away a second
    // Pause.
    if (!FMerging || !FStatus.Available().Pause) return;
    FStatus.SetActivity(TActivity::Merging, true);
    FRun.Pause();
}

void TMergeMode::Resume() {
    if (!FMerging || !FStatus.Available().Resume) return;
    FStatus.SetActivity(TActivity::Merging, false);
    FRun.Resume();
}

void TMergeMode::StopAll() {
    if (!FMerging || FUserStopped) return;
    // Set before the engine is stopped, because StopAll serves the UI thread while it waits: a
    // second click then returns at once, and EndOfMerge finds the flag already set.
    FUserStopped = true;
    FStatus.SetActivity(TActivity::Finishing);
    FRun.StopAll();
}

} // namespace lumavid

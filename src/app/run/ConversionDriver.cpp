/*
 * Drives a conversion run from start to reloaded list, between the engine, the job list and the
 * window. Start sizes the per-job vectors and starts the engine, whose handlers then call Progress
 * and Terminate with a task index that is also the row in the list. A negative index in Terminate
 * ends the run: EndOfRun moves to Reloading, a timer reloads the list and returns the driver to
 * Idle, and two more timers show the outcome and carry out the chosen action. FState guards nearly
 * every entry point, so it is changed before the calls that may lead back into the driver.
 */
#include "app/run/ConversionDriver.h"

#include "app/list/FilesModel.h"
#include "app/run/AfterDone.h"
#include "app/run/ConversionEngine.h"
#include "app/run/FinishedFrm.h"
#include "app/run/SessionServices.h"
#include "app/ui/Messages.h"
#include "app/window/Application.h"
#include "app/window/WindowStatus.h"
#include "core/jobs/FailureText.h"
#include "core/jobs/QualityRecord.h"
#include "core/list/JobList.h"
#include "core/list/OutputFolder.h"
#include "core/list/ProgressText.h"
#include "core/settings/Language.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace lumavid {

namespace {

// What the window does while the driver is in state.
TActivity ActivityOf(TDriverState state) {
    switch (state) {
    case TDriverState::Idle:
        return TActivity::Idle;
    case TDriverState::Converting:
    case TDriverState::Paused:
        return TActivity::Converting;
    // Both states mean the run is winding down, so they share the Finishing activity returned
    // below.
    case TDriverState::Stopping:
    case TDriverState::Reloading:
        break;
    }
    return TActivity::Finishing;
}

TJobState StateAfter(TTaskOutcome outcome) {
    switch (outcome) {
    case TTaskOutcome::Finished:
        return TJobState::Finished;
    case TTaskOutcome::Failed:
        return TJobState::Failed;
    case TTaskOutcome::Stopped:
    // A job that never began is shown in the list as Stopped, just like one that was interrupted.
    case TTaskOutcome::NotStarted:
        break;
    }
    return TJobState::Stopped;
}

// The bytes written so far into path; 0 when there is no such file.
double WrittenBytes(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? double(info.st_size) : 0.0;
}

} // namespace

TConversionDriver::TConversionDriver(QWidget* window, TWindowStatus& status, TJobList& list,
                                     TConversionEngine& engine, TAfterDoneActions& actions,
                                     TSessionServices& session,
                                     std::function<TDriverSettings()> settings)
    : FWindow(window), FStatus(status), FList(list), FEngine(engine), FActions(actions),
      FSession(session), FSettings(std::move(settings)),
      FShowReport([](TfrmFinished& report) { report.exec(); }) {
    // Intervals are in milliseconds. The last two timers are started together after the reload, so
    // the closing message comes at 100 and the chosen action at 1000.
    for (auto [timer, interval] :
         {std::pair{&FTimerReLoadList, 500}, {&FTimerFinished, 100}, {&FTimerAfterDone, 1000}}) {
        timer->setSingleShot(true);
        timer->setInterval(interval);
    }
    // The handlers capture this, so the destructor has to take them back before the driver goes
    // away.
    FEngine.SetHandlers({[this](const TProgressInfo& info) { Progress(info); },
                         [this](const TTerminateInfo& info) { Terminate(info); }});
    Connect();
}

TConversionDriver::~TConversionDriver() {
    // Handlers go first, so that ends arriving while StopAll waits do not call into an object
    // being destroyed.
    FEngine.SetHandlers({});
    if (FState == TDriverState::Converting || FState == TDriverState::Paused ||
        FState == TDriverState::Stopping)
        FEngine.StopAll();
    // Done in every state, so the hold on sleep taken by Start does not outlast the driver.
    FSession.ReleaseSleep();
    delete FReport;
}

void TConversionDriver::Connect() {
    connect(&FTimerReLoadList, &QTimer::timeout, this, &TConversionDriver::TimerReLoadListTimer);
    connect(&FTimerFinished, &QTimer::timeout, this, &TConversionDriver::TimerFinishedTimer);
    connect(&FTimerAfterDone, &QTimer::timeout, this, &TConversionDriver::TimerAfterDoneTimer);
}

void TConversionDriver::SetState(TDriverState state) {
    // Setting the same state again does not bother the window. Otherwise FState changes before
    // SetActivity, so whatever that call triggers already sees the new state.
    if (FState == state) return;
    FState = state;
    FStatus.SetActivity(ActivityOf(state), state == TDriverState::Paused);
}

// ---- Start ------------------------------------------------------------------------------------

void TConversionDriver::ResetRun(int jobs) {
    // Each vector gets one entry per row, indexed by the engine's task index. A list that changed
    // its row order during a run would break that match.
    const std::size_t n = std::size_t(jobs);
    FResults.assign(n, TTaskResult{});
    FEnded.assign(n, false);
    FSeen.assign(n, false);
    // True by default: only StopAll and StopSelected replace it with what the engine says, so a
    // task that ends without a stop counts as started.
    FStartedAtStop.assign(n, true);
    FDone.assign(n, 0.0);
    delete FReport;
}

// A run that is expected to fill an output folder is started only when the user wants it anyway.
bool TConversionDriver::SpaceConfirmed() {
    std::vector<TPlannedOutput> outputs;
    for (int i = 0; i < FList.Count(); ++i)
        outputs.push_back({FList.FFolderList()[std::size_t(i)], FList.Row(i).EstimatedBytes});
    const std::optional<TSpaceShortage> shortage = FindSpaceShortage(outputs);
    if (!shortage) return true;
    // All three values go into one arg call, which fills the places in a single pass; a folder
    // name that itself contains %2 is therefore left as it is.
    const QString text = Text("Dialog", "LowDiskSpace")
                             .arg(DisplayName(shortage->Folder),
                                  QString::fromStdString(MegabytesText(double(shortage->Free))),
                                  QString::fromStdString(MegabytesText(double(shortage->Needed))));
    return TMessages::Confirm(text, ApplicationTitle(), FWindow);
}

void TConversionDriver::Start() {
    if (FState != TDriverState::Idle || FList.Count() == 0) return;
    if (!SpaceConfirmed()) return;
    // An override that returns true takes the start over: no state has changed yet and nothing
    // further happens here.
    if (FStartOverride && FStartOverride()) return;
    FUserStoppedAll = false;
    // Sent before the settings and the number of jobs are read, so changes a receiver makes to
    // either still count for this run.
    emit StartRequested();
    // StartConvertList
    const TDriverSettings settings = FSettings();
    // Keeps the thread count within 1 to 20: a setting of 0 gives 1, and 32 gives 20.
    const int threads = std::clamp(settings.ThreadCount, 1, 20);
    ResetRun(FList.Count());
    FList.StartRun();
    SetState(TDriverState::Converting);
    // The plain title must be kept before UpdateTitle puts the percentage in front of it; EndOfRun
    // restores it from here.
    FTitle = FWindow->windowTitle();
    UpdateTitle();
    FSession.HoldSleep();
    emit RunStarted();
    // Last, because the handlers need the vectors sized and the state at Converting; in Idle they
    // would drop every report.
    FEngine.Start(threads, settings.ThreadPriority);
}

// ---- Progress and ends ------------------------------------------------------------------------

void TConversionDriver::WriteProgress(int index, const std::string& percent,
                                      const std::string& time, const std::string& size,
                                      const std::string& counter) {
    FList.SetProgress(index, {percent, time, size, counter});
}

void TConversionDriver::Progress(const TProgressInfo& info) {
    const int index = info.TaskIndex;
    // Drops reports that come after the run has ended, and indexes that have no entry in the
    // vectors or no row in the list.
    if (FState == TDriverState::Idle || FState == TDriverState::Reloading || index < 0 ||
        index >= int(FEnded.size()) || index >= FList.Count())
        return;
    // The first report of a task is what marks it as running; later reports only update its
    // figures.
    if (!FSeen[std::size_t(index)]) {
        FSeen[std::size_t(index)] = true;
        // A task that began after Pause (another one ended meanwhile) waits like the others.
        if (FState == TDriverState::Paused) FEngine.Pause();
        FList.SetState(index, TJobState::Running);
        emit TaskStarted(index);
    }
    // The row's own counter goes up by one with each report and also feeds the elapsed and
    // remaining time text.
    const int counter = CounterOf(FList.Row(index)) + 1;
    WriteProgress(index, ProgressPercentText(info.CurrentDuration, info.TotalDuration),
                  ElapsedRemainingStr(info.TotalDuration, info.CurrentDuration, counter),
                  SizeText(index, info.CurrentSize), std::to_string(counter));
    // With an unknown length the last fraction stays, which also avoids dividing by zero. For
    // example, 30 of 120 gives 0.25, and 130 of 120 is held at 1.0.
    if (info.TotalDuration > 0)
        FDone[std::size_t(index)] =
            std::clamp(double(info.CurrentDuration) / double(info.TotalDuration), 0.0, 1.0);
    UpdateTitle();
}

void TConversionDriver::Terminate(const TTerminateInfo& info) {
    if (FState == TDriverState::Idle || FState == TDriverState::Reloading) return;
    // Tested before the conversion to an unsigned index below, which would turn a negative value
    // into a huge one.
    if (info.TaskIndex < 0) {
        EndOfRun();
        return;
    }
    const std::size_t index = std::size_t(info.TaskIndex);
    // A second end for the same task is ignored, so its output is settled and its row reported
    // only once.
    if (index >= FEnded.size() || FEnded[index] || info.TaskIndex >= FList.Count()) return;
    FEnded[index] = true;
    // An ended job counts as fully done whatever its outcome, so failed and stopped jobs do not
    // hold the overall percentage below 100.
    FDone[index] = 1.0;
    // Measured while the output still has its working name.
    const std::string size = SizeText(info.TaskIndex, 0);
    const double written = WrittenBytes(FList.FOutFileList()[index]);
    // The output takes its final name now: a later crash or kill cannot leave it unnamed.
    const TTaskResult result =
        FList.SettleOutput(info.TaskIndex, ResultOf(info, FStartedAtStop[index]));
    // What is kept is the result SettleOutput hands back, not the engine's own; the note, the row
    // state and the report below all follow it.
    FResults[index] = result;
    const std::string note = NoteOf(info.TaskIndex, result);
    const std::int64_t target = FList.Record(info.TaskIndex).TargetSizeBytes;
    // A job with a target size that converted says what size it reached.
    const std::string rowNote =
        note.empty() && target > 0 && result.Outcome == TTaskOutcome::Finished
            ? TargetReachedText(std::llround(written), target)
            : note;
    const TJobRow& row = FList.Row(info.TaskIndex);
    // A finished job shows 100 and a cleared counter. One that ended early keeps the progress it
    // had reached and gets only a new size, and one that never reported is left untouched.
    if (result.Outcome == TTaskOutcome::Finished)
        WriteProgress(info.TaskIndex, "100", row.SubItems[siTime], size, "0");
    else if (FSeen[index])
        WriteProgress(info.TaskIndex, row.SubItems[siProgress], row.SubItems[siTime], size,
                      row.SubItems[siCounter]);
    FList.SetState(info.TaskIndex, StateAfter(result.Outcome), rowNote);
    // Failures, damaged outputs and outputs short of their quality target are listed in the
    // report at the end of the run, one entry per file, instead of a message each while the other
    // jobs go on.
    if (result.Outcome == TTaskOutcome::Failed || !result.Warning.empty() ||
        QualityShortOfTarget(FList.Record(info.TaskIndex)))
        AddReportEntry(info.TaskIndex, note);
    UpdateTitle();
    // Sent last, when the output, the row, the report and the title are all up to date for
    // receivers.
    emit TaskEnded(info.TaskIndex, int(result.Outcome));
}

// What the row and the report say about the job beyond its outcome: the plain reason of a failure,
// the warning of a converted job and what its quality target came to.
std::string TConversionDriver::NoteOf(int index, const TTaskResult& result) const {
    const std::string& input = FList.FInFileList()[std::size_t(index)];
    if (result.Outcome == TTaskOutcome::Failed) {
        const bool audioOnly = FList.FOutFileAorV()[std::size_t(index)] == "0";
        const std::string reason = WithoutSubject(input, PlainReason(result.Message, audioOnly));
        // A failure without a usable reason still gets a text, so neither the row nor the report
        // entry is left blank.
        return reason.empty() ? "the conversion ended with an error" : reason;
    }
    const std::string warning = WithoutSubject(input, result.Warning);
    const std::string quality = QualityText(FList.Record(index));
    // With one part empty, the sum is simply the other part; the separator appears only between
    // two real texts, as in "A; B".
    return warning.empty() || quality.empty() ? warning + quality : warning + "; " + quality;
}

// The size the row shows for a job: what the engine reported, or what its working file holds when
// that is more (the engine counts the bytes its muxer has handed on).
std::string TConversionDriver::SizeText(int index, std::int64_t reported) const {
    const std::string& working = FList.FOutFileList()[std::size_t(index)];
    return SizeWithTargetText(MegabytesText(std::max(double(reported), WrittenBytes(working))),
                              FList.Record(index).TargetSizeBytes);
}

void TConversionDriver::AddReportEntry(int index, const std::string& text) {
    // Created with the first entry, so the mere existence of FReport later tells
    // TimerFinishedTimer whether there is something to list.
    if (!FReport) FReport = new TfrmFinished(FWindow);
    FReport->AddEntry(DisplayName(FList.FInFileList()[std::size_t(index)]) + " -- " +
                      QString::fromStdString(text));
}

void TConversionDriver::EndOfRun() {
    // From here on, Progress and Terminate ignore late calls, so the results stay as they are
    // until the reload uses them.
    SetState(TDriverState::Reloading);
    FSession.ReleaseSleep();
    ResetTickCounters();
    FWindow->setWindowTitle(FTitle);
    NotifyIfInactive();
    // Cleared first so that an old hold does not count. If a hold is in place once RunEnded has
    // been handled, the reload timer stays off until ReleaseReload starts it.
    FReloadHeld = false;
    emit RunEnded(FUserStoppedAll);
    if (!FReloadHeld) FTimerReLoadList.start();
}

void TConversionDriver::ReleaseReload(bool stoppedAll) {
    if (!FReloadHeld || FState != TDriverState::Reloading) return;
    FReloadHeld = false;
    // A caller can add a stop but not take one back: once the user has stopped the run, it stays
    // stopped, and the closing message and action are skipped.
    FUserStoppedAll = FUserStoppedAll || stoppedAll;
    FTimerReLoadList.start();
}

void TConversionDriver::ResetTickCounters() {
    for (int i = 0; i < FList.Count(); ++i) {
        const TJobRow& row = FList.Row(i);
        if (row.SubItems[siCounter] != "0")
            WriteProgress(i, row.SubItems[siProgress], row.SubItems[siTime],
                          row.SubItems[siOutSize], "0");
    }
}

// The plain mean over all jobs, each weighing the same whatever its length. Jobs at 1.0, 0.5 and
// 0.25 give 175 / 3, shown as 58. Rounding down keeps 100 from showing while a job is still
// clearly short of its end.
int TConversionDriver::OverallPercent() const {
    if (FDone.empty()) return 0;
    double sum = 0;
    for (double done : FDone)
        sum += done;
    return int(std::floor(sum * 100 / double(FDone.size())));
}

void TConversionDriver::UpdateTitle() {
    // Built from the saved title rather than the current one, so percentages do not pile up in
    // front of each other.
    FWindow->setWindowTitle(QString::number(OverallPercent()) + "% - " + FTitle);
}

// A user who went to another window hears how the run went.
void TConversionDriver::NotifyIfInactive() {
    if (FWindow->isActiveWindow()) return;
    int converted = 0, failed = 0, stopped = 0;
    // Whatever neither finished nor failed counts as stopped, jobs that never started included.
    for (const TTaskResult& result : FResults) {
        if (result.Outcome == TTaskOutcome::Finished)
            ++converted;
        else if (result.Outcome == TTaskOutcome::Failed)
            ++failed;
        else
            ++stopped;
    }
    FSession.Notify(
        Text("Finished", "Caption"),
        QString("%1 converted, %2 failed, %3 stopped").arg(converted).arg(failed).arg(stopped));
}

// ---- After the run ----------------------------------------------------------------------------

void TConversionDriver::TimerReLoadListTimer() {
    FTimerReLoadList.stop();
    if (FState != TDriverState::Reloading) return;
    const std::vector<std::string> failures = FList.ReLoadList(FResults);
    // Idle comes before the signal, so receivers of ListReloaded find a driver that accepts a new
    // start.
    SetState(TDriverState::Idle);
    emit ListReloaded();
    // Only stopping the whole run skips the message and the action. Stopping single jobs with
    // StopSelected does not set this flag, so both still follow.
    if (!FUserStoppedAll) {
        FTimerAfterDone.start();
        FTimerFinished.start();
    }
    if (!failures.empty()) {
        QStringList lines;
        for (const std::string& failure : failures)
            lines << DisplayName(failure);
        TMessages::Warning(lines.join('\n'), ApplicationTitle(), FWindow);
    }
}

void TConversionDriver::TimerFinishedTimer() {
    FTimerFinished.stop();
    if (FReport) {
        // The report goes once shown, even if the window is closed meanwhile.
        QPointer<TfrmFinished> report = FReport;
        // Emptied before the report is shown, so that code deleting FReport in the meantime, such
        // as ResetRun, does not reach the open dialog.
        FReport = nullptr;
        FShowReport(*report);
        delete report;
        return;
    }
    TMessages::Information(Text("Dialog", "Finished"), "Lumavid", FWindow);
}

void TConversionDriver::TimerAfterDoneTimer() {
    FTimerAfterDone.stop();
    // The settings are asked for again instead of reusing those read by Start, so a choice changed
    // during the run is the one that counts.
    RunAfterDoneAction(FSettings().AfterConversionDoneMode,
                       QString::fromStdString(FList.OutputFolder()), FActions);
}

// ---- Pause, resume, stop ----------------------------------------------------------------------

void TConversionDriver::Pause() {
    if (FState != TDriverState::Converting) return;
    // The state comes first, so a task whose first report arrives from now on makes Progress pause
    // the engine again.
    SetState(TDriverState::Paused);
    FEngine.Pause();
}

void TConversionDriver::Resume() {
    if (FState != TDriverState::Paused) return;
    // Must precede the engine call: a first report arriving while the state was still Paused would
    // make Progress pause everything again.
    SetState(TDriverState::Converting);
    FEngine.Resume();
}

void TConversionDriver::StopAll() {
    if (FState != TDriverState::Converting && FState != TDriverState::Paused) return;
    FUserStoppedAll = true;
    // Asked before the engine is told to stop, since Terminate needs to know which of the
    // unfinished tasks had begun by then.
    for (int i = 0; i < int(FEnded.size()); ++i)
        if (!FEnded[std::size_t(i)]) FStartedAtStop[std::size_t(i)] = FEngine.TaskStarted(i);
    delete FReport;
    // Set before the wait below, during which EndOfRun may already move on to Reloading; setting
    // it afterwards would overwrite that state.
    SetState(TDriverState::Stopping);
    // The ends of the tasks, the run's end included, may be handled while this waits.
    FEngine.StopAll();
}

void TConversionDriver::StopSelected() {
    if (!FStatus.Available().StopSelected) return;
    for (int row : FStatus.SelectedRows()) {
        if (row >= int(FEnded.size())) break;
        // An earlier stop's wait may have let this run end.
        if (FState != TDriverState::Converting && FState != TDriverState::Paused) return;
        // A job that has already ended keeps its result and gets no entry as stopped by the user.
        if (FEnded[std::size_t(row)]) continue;
        FStartedAtStop[std::size_t(row)] = FEngine.TaskStarted(row);
        // Terminate does not list a job merely for being stopped, so the entry is made here,
        // before StopTask, whose wait may already bring the end of the run.
        AddReportEntry(row, Lang("Finished", "UserStop"));
        FEngine.StopTask(row);
    }
}

} // namespace lumavid

#pragma once

// app/run: conversion runs: this driver, the link to the engine, merge mode, and what follows a
// run (the finished report, after-done actions, power and session services, overlays).

// The conversion driver: runs the jobs of the file list through the conversion engine, shows each
// job's progress in its row, pauses, resumes and stops all jobs or the selected ones, and when
// the run is over gives every output its final name (the list's reload), reports completion and
// carries out the after-done action.
//
// States: Idle -> Converting (Start) <-> Paused (Pause / Resume); Converting or Paused ->
// Stopping (Stop All) ; any of these -> Reloading when the engine reports the end of the run;
// Reloading -> Idle once the list has been made again. While not Idle the list commands are off,
// nothing can be dropped and the window does not close. UI thread only.

#include "app/run/FinishedFrm.h"
#include "core/jobs/JobOutcome.h"
#include "engine/component/FFEvents.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace lumavid {

class TWindowStatus;
class TJobList;
class TConversionEngine;
class TAfterDoneActions;
class TSessionServices;

enum class TDriverState { Idle, Converting, Paused, Stopping, Reloading };

// The program settings a run reads when it starts (or, for the action, when the run is over).
struct TDriverSettings {
    int ThreadCount = 1;             // 1 to 20 jobs at once
    int ThreadPriority = 2;          // 0 idle, 1 lowest, 2 lower, 3 normal
    int AfterConversionDoneMode = 0; // see AfterDone.h
};

class TConversionDriver : public QObject {
    Q_OBJECT
public:
    // Everything passed in must outlive the driver; window is the main window (message boxes,
    // title, whether it is the active window). The driver sets the engine's handlers.
    TConversionDriver(QWidget* window, TWindowStatus& status, TJobList& list,
                      TConversionEngine& engine, TAfterDoneActions& actions,
                      TSessionServices& session, std::function<TDriverSettings()> settings);
    // A run still going is stopped (waiting for its threads) so no event reaches a freed row.
    ~TConversionDriver() override;

    TDriverState State() const { return FState; }
    bool Busy() const { return FState != TDriverState::Idle; }
    bool UserStoppedAll() const { return FUserStoppedAll; }

    // Start (btnStartClick) and StartConvertList: every job of the list, ThreadCount at once.
    void Start();
    void StopAll();
    // Stops the selected jobs that have not ended and lists them in the failures report.
    void StopSelected();
    void Pause();
    void Resume();

    // The engine's events (QorvFFmpegProgress, QorvFFmpegTerminate).
    void Progress(const TProgressInfo& info);
    void Terminate(const TTerminateInfo& info);

    // The timers' handlers (TimerReLoadList 500 ms after the run, TimerFinished 100 ms and
    // TimerAfterDone 1000 ms after the reload).
    void TimerReLoadListTimer();
    void TimerFinishedTimer();
    void TimerAfterDoneTimer();

    // The outcome of each job of the last run, by index.
    const std::vector<TTaskResult>& Results() const { return FResults; }
    // The whole run's progress, 0 to 100, as the window title shows it.
    int OverallPercent() const;
    // The failures report of the run: the jobs that failed, were stopped by Stop Selected or whose
    // output may be damaged; null until the first of them.
    TfrmFinished* FailuresReport() const { return FReport; }
    // How the failures report is shown (modally by default); tests record it instead.
    void SetReportShower(std::function<void(TfrmFinished&)> shower) {
        FShowReport = std::move(shower);
    }

    // Merge mode's hooks. A start override that returns true has taken Start over (a merge runs
    // instead of the conversion). HoldReload, called while RunEnded is handled, keeps the list from
    // being reloaded until ReleaseReload (the outputs are merged first); stoppedAll says the user
    // stopped that merge, which leaves out the completion report and the after-done action.
    void SetStartOverride(std::function<bool()> start) { FStartOverride = std::move(start); }
    void HoldReload() { FReloadHeld = true; }
    void ReleaseReload(bool stoppedAll);

signals:
    // Before a run starts (the preview player stops).
    void StartRequested();
    void RunStarted();
    // A job's first progress report (its conversion has begun) and its end (a TTaskOutcome).
    void TaskStarted(int index);
    void TaskEnded(int index, int outcome);
    // The engine ended the run; the list is reloaded next (a merge may come first).
    void RunEnded(bool stoppedAll);
    void ListReloaded();

private:
    void Connect();
    void SetState(TDriverState state);
    void ResetRun(int jobs);
    void EndOfRun();
    void ResetTickCounters();
    void WriteProgress(int index, const std::string& percent, const std::string& time,
                       const std::string& size, const std::string& counter);
    bool SpaceConfirmed();
    std::string NoteOf(int index, const TTaskResult& result) const;
    std::string SizeText(int index, std::int64_t reported) const;
    // Adds "input -- text" for the job at index to the failures report, made when needed.
    void AddReportEntry(int index, const std::string& text);
    void UpdateTitle();
    void NotifyIfInactive();

    QWidget* FWindow;
    TWindowStatus& FStatus;
    TJobList& FList;
    TConversionEngine& FEngine;
    TAfterDoneActions& FActions;
    TSessionServices& FSession;
    std::function<TDriverSettings()> FSettings;

    TDriverState FState = TDriverState::Idle;
    bool FUserStoppedAll = false;
    QString FTitle; // the window title outside runs
    // Per job of the run, by index.
    std::vector<TTaskResult> FResults;
    std::vector<bool> FEnded;         // its end has been reported
    std::vector<bool> FSeen;          // it has reported progress
    std::vector<bool> FStartedAtStop; // when the user stopped it: it had run or was running
    std::vector<double> FDone;        // fraction converted, 0 to 1

    std::function<bool()> FStartOverride;
    bool FReloadHeld = false;

    QPointer<TfrmFinished> FReport;
    std::function<void(TfrmFinished&)> FShowReport;
    QTimer FTimerReLoadList, FTimerFinished, FTimerAfterDone;
};

} // namespace lumavid

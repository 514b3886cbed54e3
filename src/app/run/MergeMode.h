#pragma once

// Merge mode: the files of the list joined into one output by a second engine whose one task
// takes every file as an input. With the input files the merge runs instead of a conversion when
// Start is pressed; with the output files it runs after the conversion run, on the working files
// the run has just written, before the list gives them their final names.
//
// While merge mode is on, the list shows one more row after the jobs: the merged row, a view of
// this object's state (it has no job). The merged output is "All" + n + the merge profile's ending
// in the output folder and never replaces a file. A merge that fails, or is stopped, leaves no
// file under that name; no input is ever removed. UI thread only.

#include "app/list/RenameEditor.h"
#include "core/jobs/JobOutcome.h"
#include "core/list/MergedRow.h"
#include "engine/component/FFEvents.h"
#include "engine/options/OptionRecords.h"

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace lumavid {

class TWindowStatus;
class TJobList;
class TFilesModel;
class TConversionDriver;
class TConversionEngine;
class TFFmpegVCL;

// What merge mode reads from the window when it needs it.
struct TMergeSettings {
    std::function<std::string(int category, int item)> ProfileCell; // the catalogue's cell
    std::function<std::pair<int, int>()> CurrentProfile;            // the selectors' choice
    std::function<std::string()> OutputFolder;
    // Shows a profile in the selectors (the merge profile, when the merged row is selected).
    std::function<void(int category, int item)> ShowProfile;
};

class TMergeMode : public QObject, public TMergedOutputName {
    Q_OBJECT
public:
    // Everything passed in must outlive this object. engine is the merge engine, run its events
    // as the window receives them; this object sets run's handlers and the driver's merge hooks.
    TMergeMode(QWidget* window, TWindowStatus& status, TJobList& list, TFilesModel& model,
               TConversionDriver& driver, TFFmpegVCL& engine, TConversionEngine& run,
               TMergeSettings settings);
    ~TMergeMode() override;

    bool On() const { return FOn; }
    // What is joined: the input files (the default) or the jobs' outputs.
    TMergeSource Source() const { return FSource; }
    void SetSource(TMergeSource source);
    // The list's selection changed: the merged row, when selected, shows its profile.
    void SelectionChanged();
    bool Merging() const { return FMerging; }
    // The merged row as the list shows it (meaningful while On).
    const TJobRow& Row() const { return FRow; }
    int MergeProfile1() const { return FProfile1; }
    int MergeProfile2() const { return FProfile2; }
    // How the last merge started ended.
    const TTaskResult& Result() const { return FResult; }

    // chkMergeAllClick: on appends the merged row for the current profile (only with more than
    // one job), off removes it. OnChanged tells what became of the wish.
    void SetOn(bool on);
    // The totals and the estimate of the merged row, again from the rows.
    void UpdateMergeItem();
    // A profile chosen while the merged row is selected becomes the merge profile: the merged
    // output takes its ending (and the free "All" name for it) and the row its estimate.
    void ProfileChosen();
    // The name the user gave the merged output in the list; the merge writes it (with a number
    // after its stem when such a file exists by then). It is kept when the merge profile changes
    // (with the new profile's extension) and dropped when the row is made again for new jobs.
    std::string MergedOutputName() const override;
    void RenameMergedOutput(const std::string& name) override;
    // MergeFilesToOne: false when the merge could not start (the user was told why).
    bool StartMerge(TMergeSource source);
    void Pause();
    void Resume();
    void StopAll();

    // The merge engine's events (QorvFFmpegMergeProgress, QorvFFmpegMergeTerminate).
    void Progress(const TProgressInfo& info);
    void Terminate(const TTerminateInfo& info);

signals:
    // Merge mode is on or off (the wish SetOn had, or off when it cannot be on).
    void OnChanged(bool on);
    // The merged row has been added at row.
    void MergedRowShown(int row);
    void MergingChanged(bool merging);
    // The merge run is over; outcome is a TTaskOutcome.
    void MergeEnded(int outcome);

private:
    void Connect();
    void Rebuild();
    std::string OutputEnding() const;
    std::vector<std::string> FilesToJoin(TMergeSource source) const;
    bool Refuse(const QString& text);
    void SetMerging(bool merging);
    void EndOfMerge();
    void JobRowsChanged();

    QWidget* FWindow;
    TWindowStatus& FStatus;
    TJobList& FList;
    TFilesModel& FModel;
    TConversionDriver& FDriver;
    TFFmpegVCL& FEngine;
    TConversionEngine& FRun;
    TMergeSettings FSettings;

    TMergeSource FSource = TMergeSource::InputFiles;
    bool FOn = false;
    bool FMerging = false;
    bool FAfterConversion = false; // the merge of output files holds the driver's reload
    bool FUserStopped = false;
    bool FShowing = false; // the merged row is being added or removed
    int FProfile1 = 0, FProfile2 = 0;
    TJobRow FRow;
    TMergeTotals FTotals;
    std::string FChosenName; // the user's name for the output; empty: "All" + n
    TOutputOptions FOutput;
    TTaskResult FResult;
};

} // namespace lumavid

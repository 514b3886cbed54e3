#pragma once

// core/list: the file list without a toolkit: the job list and its rows and texts, adding files,
// the saved list (format, file, journal) and restoring it.

// The owner of the jobs of the file list. Every job exists in four places that describe it at the
// same index: its record, its row, its entry in each of the four parallel lists and
// its engine task. All changes go through this class, and each operation changes all places or
// none, so they cannot fall out of step. No toolkit types; a view follows through TJobListObserver.

#include "core/jobs/JobOutcome.h"
#include "core/list/JobRows.h"
#include "core/list/JobSource.h"
#include "core/list/JobState.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumavid {

// Told about every change of the rows, before and after it (the order a table model needs).
class TJobListObserver {
public:
    virtual ~TJobListObserver() = default;
    virtual void RowsAboutToBeInserted(int first, int last) = 0;
    virtual void RowsInserted() = 0;
    virtual void RowsAboutToBeRemoved(int first, int last) = 0;
    virtual void RowsRemoved() = 0;
    virtual void RowsChanged(int first, int last) = 0;
};

// Why a new output name is refused, in the order the rules are checked.
enum class TRenameCheck { Accepted, Empty, FileExists, InList };

class TJobList {
public:
    // source and engine must outlive the list.
    TJobList(TJobSource& source, TJobEngine& engine);
    ~TJobList();
    TJobList(const TJobList&) = delete;
    TJobList& operator=(const TJobList&) = delete;

    void SetObserver(TJobListObserver* observer) { FObserver = observer; }
    // Called after every change of the jobs, their states or their files (not for progress
    // figures); empty: nobody is told.
    void SetOnChanged(std::function<void(TListChange)> handler) { FOnChanged = std::move(handler); }
    // Counts those changes: whoever looks at the list from time to time can tell it changed.
    std::uint64_t ChangeCount() const { return FChangeCount; }
    // The folder of the jobs added or rebuilt from now on; jobs already listed keep theirs.
    void SetOutputFolder(const std::string& folder) { FOutputFolder = folder; }
    const std::string& OutputFolder() const { return FOutputFolder; }
    // The settings of the jobs added by file name from now on (the edit dialog's "Save as
    // default"); the built-in ones until set. Jobs already listed keep theirs.
    void SetNewJobSettings(const TEditSettings& settings) { FNewJobSettings = settings; }
    const TEditSettings& NewJobSettings() const { return FNewJobSettings; }

    int Count() const { return FRecords.Count(); }
    const TOutFileSet& Record(int index) const { return FRecords[index]; }
    const TJobRow& Row(int index) const { return FRows.at(std::size_t(index)); }
    const std::vector<std::string>& FInFileList() const { return FInFiles; }
    const std::vector<std::string>& FFolderList() const { return FFolders; }
    const std::vector<std::string>& FOutFileList() const { return FOutFiles; }
    const std::vector<std::string>& FOutFileAorV() const { return FOutKinds; }

    // Adds one input file as a job with the given profile choice and the settings of new jobs. The
    // file is opened once, by its engine task. On failure nothing changes and error holds the
    // reason.
    TAddOutcome AddFilesToList(const std::string& fileName, int profile1, int profile2,
                               std::string& error);
    // Adds the job of a whole record (its input, profile and settings; a final name that is set
    // keeps its base name), as AddFilesToList does.
    TAddOutcome AddRecord(const TOutFileSet& record, std::string& error);
    // Makes the job at index again from record (Edit, a new profile). The new job is built and
    // handed to the engine before the old one goes, so a failure leaves the old job as it was.
    bool RebuildJob(int index, const TOutFileSet& record, std::string& error);
    // Exchanges the jobs at i and j in every place (Up, Down).
    void Exchange(int i, int j);
    // Removes the job at index. A job that has not run has no working file (its task creates it
    // when it starts), so there is none to remove.
    void Remove(int index);
    void Clear();

    // The rename rules for the job at index: stem + ext must not be empty of stem, nor a file of
    // the job's folder, nor the Output File of another row.
    TRenameCheck CheckRename(int index, const std::string& stem, const std::string& ext) const;
    // The same rules for the merged output of merge mode, which goes to the output folder and
    // must not take the Output File of any job.
    TRenameCheck CheckMergedRename(const std::string& stem, const std::string& ext) const;
    // Sets the job's final name (record and row); the engine task is unchanged.
    bool Rename(int index, const std::string& stem, const std::string& ext);
    // FileInList: another row than except shows name as its Output File.
    bool FileInList(const std::string& name, int except = -1) const;

    // Progress figures of a running job; observers hear of this row only.
    void SetProgress(int index, const TRowProgress& progress);

    // The job's state in the runs; a job is Waiting when it is added or made again. note is the
    // row's Note: the reason of a failure or the warning of a converted job.
    TJobState State(int index) const { return FStates.at(std::size_t(index)); }
    void SetState(int index, TJobState state, const std::string& note = {});
    void SetAllStates(TJobState state);
    // A run begins: every job waits, and its row shows no figures of an earlier run (progress
    // "0", "00:00/00:00", the estimated size, no note).
    void StartRun();

    // The end of the job's task: its working file takes the row's final name, or the next free
    // number when a file holds that name (never replacing it; the record and row then show the
    // name taken); the working file of a job that failed or never ran is removed (FinishJob).
    // Returns result, made Failed with a message naming both files when the output could not be
    // named: it is kept under its working name. A job's output is dealt with once per run; a
    // second call returns result unchanged, and ReLoadList leaves such a job's files alone.
    TTaskResult SettleOutput(int index, const TTaskResult& result);
    // Whether the job's output was dealt with at its end in this run (SettleOutput): its working
    // file name no longer stands for a file of this list.
    bool OutputSettled(int index) const;
    // Where the job's output is: under its final name once SettleOutput named it, else (before
    // its end, or when it could not be named) its working file.
    std::string OutputPath(int index) const;

    // After a run: every job's output that was not dealt with at its end is dealt with as
    // SettleOutput does, then every job is made again from its record (the engine runs a task
    // once). results holds the outcome of each job's task by index (a job without one counts as
    // finished). A job whose input cannot be opened again, or that the engine refuses, is removed.
    // Returned, one per line: the outputs that could not be named ("final name: reason") and the
    // removed jobs ("input: reason"). The jobs kept keep their states.
    std::vector<std::string> ReLoadList(const std::vector<TTaskResult>& results = {});

    // Whether the places agree (sizes, and each row, list entry and task naming the record's
    // files). A description of the first disagreement goes to why.
    bool InStep(std::string* why = nullptr) const;

private:
    void CheckIndex(int index) const;
    TRenameCheck CheckName(const std::string& folder, const std::string& stem,
                           const std::string& ext, int except) const;
    TAddOutcome InsertConvertTask(int index, const TOutFileSet& record, int self,
                                  std::optional<TJob>& job, std::string& error);
    void InsertEntries(int index, const TJob& job);
    void EraseEntries(int index);
    bool WorkingFileTaken(const std::string& path) const;
    void Changed(TListChange change) const;
    TTaskResult NameOutput(int index, const TTaskResult& result);
    void GiveFinalNames(const std::vector<TTaskResult>& results,
                        std::vector<std::string>& failures);

    TOutFileSetList FRecords;
    TJobSource& FSource;
    TJobEngine& FEngine;
    TJobListObserver* FObserver = nullptr;
    std::function<void(TListChange)> FOnChanged;
    mutable std::uint64_t FChangeCount = 0;
    std::string FOutputFolder;
    TEditSettings FNewJobSettings;
    std::vector<TJobRow> FRows;
    std::vector<std::string> FInFiles, FFolders, FOutFiles, FOutKinds;
    std::vector<TJobState> FStates;
    // The working files of the jobs whose output SettleOutput dealt with in this run.
    std::set<std::string> FSettledWorkingFiles;
    // The entries of FOutFiles, for the naming of new working files (~temp, ~temp1 ... each
    // candidate is tested against every job).
    std::unordered_multiset<std::string> FWorkingFiles;
};

} // namespace lumavid

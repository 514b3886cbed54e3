/*
 * Keeps the records, rows, parallel lists and engine tasks of the jobs aligned by index. A job is
 * first opened and built through the engine in InsertConvertTask; its entries follow only on
 * success, between the observer's calls and before the change handler. During a run, states and
 * progress go into the rows, and SettleOutput names each finished output. ReLoadList then settles
 * what is left and builds every job anew for the next run.
 */
#include "core/list/JobList.h"

#include "core/jobs/FinalNames.h"
#include "core/jobs/QualityRecord.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace lumavid {

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

} // namespace

TJobList::TJobList(TJobSource& source, TJobEngine& engine) : FSource(source), FEngine(engine) {}

TJobList::~TJobList() = default;

void TJobList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("job index out of range");
}

// The count rises before the handler runs, so a handler that reads ChangeCount sees the new value.
void TJobList::Changed(TListChange change) const {
    ++FChangeCount;
    if (FOnChanged) FOnChanged(change);
}

bool TJobList::WorkingFileTaken(const std::string& path) const {
    return FWorkingFiles.count(path) > 0;
}

// Compares names without their folders, so equal names in different output folders count as taken.
bool TJobList::FileInList(const std::string& name, int except) const {
    for (int i = 0; i < int(FRows.size()); ++i)
        if (i != except && FRows[std::size_t(i)].SubItems[siOutput] == name) return true;
    return false;
}

// Fills every place except the engine, whose task at this index must already exist. The folder is
// taken from the working file's path, so a later change of the output folder does not move this
// job.
void TJobList::InsertEntries(int index, const TJob& job) {
    const auto at = [index](auto& list) { return list.begin() + index; };
    FRecords.Insert(index, std::make_unique<TOutFileSet>(job.Record));
    FRows.insert(at(FRows), MakeJobRow(job));
    FInFiles.insert(at(FInFiles), job.Record.FileName);
    FFolders.insert(at(FFolders), FolderOf(job.OutputOptions.FileName));
    FOutFiles.insert(at(FOutFiles), job.OutputOptions.FileName);
    FWorkingFiles.insert(job.OutputOptions.FileName);
    FOutKinds.insert(at(FOutKinds), OutputKindOf(job));
    FStates.insert(at(FStates), TJobState::Waiting);
}

void TJobList::EraseEntries(int index) {
    const auto at = [index](auto& list) { return list.begin() + index; };
    FRecords.Delete(index);
    FRows.erase(at(FRows));
    FInFiles.erase(at(FInFiles));
    FFolders.erase(at(FFolders));
    // The path must be read before FOutFiles loses it below. Erasing by iterator removes one
    // entry, where erasing by value would remove all equal ones. ReLoadList empties the set
    // beforehand, so finding nothing is normal there.
    if (auto it = FWorkingFiles.find(FOutFiles[std::size_t(index)]); it != FWorkingFiles.end())
        FWorkingFiles.erase(it);
    FOutFiles.erase(at(FOutFiles));
    FOutKinds.erase(at(FOutKinds));
    FStates.erase(at(FStates));
}

// AddConvertTask / InsertConvertTask: the engine task at index, which opens the input, and the
// job of record made from what it opened; the other places are the caller's. self is the job's
// own index (-1 for a new job): its row does not count against its final name.
TAddOutcome TJobList::InsertConvertTask(int index, const TOutFileSet& record, int self,
                                        std::optional<TJob>& job, std::string& error) {
    // Emptied first, so a caller never finds an earlier job here after a failure.
    job.reset();
    TNewTask task(FEngine, index, InputOptionsOf(record));
    if (!task.Input()) {
        error = task.Error();
        return TAddOutcome::NotOpened;
    }
    // Final names are checked against the rows and working names against the whole set. When a job
    // is made again, its old working file is still in the set, so that name counts as taken.
    const TNamesInUse inUse{
        [this, self](const std::string& name) { return FileInList(name, self); },
        [this](const std::string& path) { return WorkingFileTaken(path); },
        static_cast<int>(FWorkingFiles.size())};
    TJob made = FSource.Build(record, *task.Input(), FOutputFolder, inUse);
    // The job is handed out only once the task has accepted it; until then the list's own places
    // are untouched.
    if (!task.Keep(made)) {
        error = task.Error();
        return TAddOutcome::Refused;
    }
    job = std::move(made);
    return TAddOutcome::Added;
}

TAddOutcome TJobList::AddFilesToList(const std::string& fileName, int profile1, int profile2,
                                     std::string& error) {
    // Starts from the settings for new jobs; only the input and the profile choice differ from
    // file to file.
    TOutFileSet record(FNewJobSettings);
    record.FileName = fileName;
    record.ProfileCategory = profile1;
    record.ProfileItem = profile2;
    return AddRecord(record, error);
}

TAddOutcome TJobList::AddRecord(const TOutFileSet& record, std::string& error) {
    const int index = Count();
    std::optional<TJob> job;
    // Runs before the observer is told, so a file that is not opened or is refused causes no row
    // notice.
    const TAddOutcome outcome = InsertConvertTask(index, record, -1, job, error);
    if (outcome != TAddOutcome::Added) return outcome;
    if (FObserver) FObserver->RowsAboutToBeInserted(index, index);
    InsertEntries(index, *job);
    if (FObserver) FObserver->RowsInserted();
    Changed(TListChange::Edited);
    return outcome;
}

bool TJobList::RebuildJob(int index, const TOutFileSet& record, std::string& error) {
    CheckIndex(index); // before anything is built
    std::optional<TJob> job;
    if (InsertConvertTask(index, record, index, job, error) != TAddOutcome::Added) return false;
    // The new task went in at index and pushed the old one up by one: for job 2 the new task is at
    // 2 and the old one, at 3, is removed.
    FEngine.RemoveTask(index + 1);
    EraseEntries(index);
    InsertEntries(index, *job);
    if (FObserver) FObserver->RowsChanged(index, index);
    Changed(TListChange::Edited);
    return true;
}

void TJobList::Exchange(int i, int j) {
    // Equal indexes return before the range check, and nobody is told.
    if (i == j) return;
    CheckIndex(i);
    CheckIndex(j);
    FEngine.ExchangeTasks(i, j);
    std::swap(FRecords[i], FRecords[j]);
    // The sets of working files are keyed by path, not by index, so they need no exchange.
    for (auto* list : {&FInFiles, &FFolders, &FOutFiles, &FOutKinds})
        std::swap((*list)[std::size_t(i)], (*list)[std::size_t(j)]);
    std::swap(FRows[std::size_t(i)], FRows[std::size_t(j)]);
    std::swap(FStates[std::size_t(i)], FStates[std::size_t(j)]);
    // The range reported also covers the rows between the two: exchanging 5 and 2 reports 2 to 5.
    if (FObserver) FObserver->RowsChanged(std::min(i, j), std::max(i, j));
    Changed(TListChange::Edited);
}

void TJobList::Remove(int index) {
    CheckIndex(index);
    if (FObserver) FObserver->RowsAboutToBeRemoved(index, index);
    FEngine.RemoveTask(index);
    EraseEntries(index);
    if (FObserver) FObserver->RowsRemoved();
    Changed(TListChange::Edited);
}

void TJobList::Clear() {
    // An empty list would otherwise announce the removal of rows 0 to -1.
    if (Count() == 0) return;
    if (FObserver) FObserver->RowsAboutToBeRemoved(0, Count() - 1);
    FEngine.ClearTasks();
    FRecords.Clear();
    FRows.clear();
    FInFiles.clear();
    FFolders.clear();
    FOutFiles.clear();
    FWorkingFiles.clear();
    FOutKinds.clear();
    FStates.clear();
    if (FObserver) FObserver->RowsRemoved();
    Changed(TListChange::Edited);
}

// The first failed rule decides, so a name both on disk and in the list gives FileExists. except
// spares a job's own row, but not a file on disk.
TRenameCheck TJobList::CheckName(const std::string& folder, const std::string& stem,
                                 const std::string& ext, int except) const {
    if (stem.empty()) return TRenameCheck::Empty;
    const std::string name = stem + ext;
    if (PathExists(JoinPath(folder, name))) return TRenameCheck::FileExists;
    if (FileInList(name, except)) return TRenameCheck::InList;
    return TRenameCheck::Accepted;
}

TRenameCheck TJobList::CheckRename(int index, const std::string& stem,
                                   const std::string& ext) const {
    CheckIndex(index);
    return CheckName(FFolders[std::size_t(index)], stem, ext, index);
}

TRenameCheck TJobList::CheckMergedRename(const std::string& stem, const std::string& ext) const {
    // No row is spared, because the merged output belongs to none of them.
    return CheckName(FOutputFolder, stem, ext, -1);
}

// Moves no file: the working file keeps its name, and NameOutput reads the new final name from the
// row. CheckRename also checks the index, which the accesses below rely on.
bool TJobList::Rename(int index, const std::string& stem, const std::string& ext) {
    if (CheckRename(index, stem, ext) != TRenameCheck::Accepted) return false;
    FRecords[index].OutputFileName = stem + ext;
    FRows[std::size_t(index)].SubItems[siOutput] = stem + ext;
    if (FObserver) FObserver->RowsChanged(index, index);
    Changed(TListChange::Edited);
    return true;
}

// Tells the observer but not the change handler, so frequent progress figures do not raise
// ChangeCount.
void TJobList::SetProgress(int index, const TRowProgress& progress) {
    TJobRow& row = FRows.at(std::size_t(index));
    row.SubItems[siProgress] = progress.Percent;
    row.SubItems[siTime] = progress.ElapsedRemaining;
    row.SubItems[siOutSize] = progress.Size;
    row.SubItems[siCounter] = progress.Counter;
    if (FObserver) FObserver->RowsChanged(index, index);
}

void TJobList::SetState(int index, TJobState state, const std::string& note) {
    // The checked access throws on a bad index before anything changes, which makes the unchecked
    // one below valid.
    FStates.at(std::size_t(index)) = state;
    FRows[std::size_t(index)].Note = note;
    if (FObserver) FObserver->RowsChanged(index, index);
    Changed(TListChange::Run);
}

void TJobList::StartRun() {
    FStates.assign(FStates.size(), TJobState::Waiting);
    for (TJobRow& row : FRows) {
        row.SubItems[siProgress] = "0";
        row.SubItems[siTime] = "00:00/00:00";
        row.SubItems[siOutSize] = EstimateText(row);
        row.SubItems[siCounter] = "0";
        row.Note.clear();
    }
    if (FObserver && Count() > 0) FObserver->RowsChanged(0, Count() - 1);
    Changed(TListChange::Run);
}

// Leaves rows and notes alone and sends no row notice; only the change handler hears of it.
void TJobList::SetAllStates(TJobState state) {
    FStates.assign(FStates.size(), state);
    Changed(TListChange::Run);
}

// The job's working file named, or removed; the record and row follow a name that gave way.
TTaskResult TJobList::NameOutput(int index, const TTaskResult& result) {
    const std::size_t i = std::size_t(index);
    // A bare job carrying just the two paths is enough here: the working file from the list and
    // the final path from the job's folder and row.
    TJob job;
    job.OutputOptions.FileName = FOutFiles[i];
    job.OutputOptions.FinalFileName = JoinPath(FFolders[i], FRows[i].SubItems[siOutput]);
    const TJobFinish finish = FinishJob(job.OutputOptions, result);
    // A file may have taken the wanted name meanwhile. Record and row must change together, since
    // InStep compares them.
    if (finish.Named && finish.FinalFileName != job.OutputOptions.FinalFileName) {
        const std::string name = FileNameOf(finish.FinalFileName);
        FRecords[index].OutputFileName = name;
        FRows[i].SubItems[siOutput] = name;
    }
    return EndResult(job.OutputOptions, result, finish);
}

TTaskResult TJobList::SettleOutput(int index, const TTaskResult& result) {
    CheckIndex(index);
    if (OutputSettled(index)) return result;
    // Marked before the naming, so an output that could not be named also counts as dealt with and
    // a second call returns at once. The mark is the working path, so it follows the job through
    // Exchange.
    FSettledWorkingFiles.insert(FOutFiles[std::size_t(index)]);
    KeepQualityOutcome(FRecords[index], result.Quality);
    const TTaskResult settled = NameOutput(index, result);
    if (FObserver) FObserver->RowsChanged(index, index);
    Changed(TListChange::Run);
    return settled;
}

bool TJobList::OutputSettled(int index) const {
    return FSettledWorkingFiles.count(FOutFiles.at(std::size_t(index))) > 0;
}

std::string TJobList::OutputPath(int index) const {
    CheckIndex(index);
    const std::string& working = FOutFiles[std::size_t(index)];
    if (!OutputSettled(index)) return working;
    const std::string named =
        JoinPath(FFolders[std::size_t(index)], FRows[std::size_t(index)].SubItems[siOutput]);
    // A settled output whose working file still exists was not named, so the working path is the
    // right one.
    return PathExists(working) ? working : named;
}

void TJobList::GiveFinalNames(const std::vector<TTaskResult>& results,
                              std::vector<std::string>& failures) {
    for (int i = 0; i < Count(); ++i) {
        // Jobs settled at their end are left alone, and without a working file there is nothing to
        // name or remove.
        if (OutputSettled(i) || !PathExists(FOutFiles[std::size_t(i)])) continue;
        const TTaskResult result = std::size_t(i) < results.size()
                                       ? results[std::size_t(i)]
                                       : TTaskResult{TTaskOutcome::Finished, {}, {}, {}};
        const TTaskResult named = NameOutput(i, result);
        // Reports only failures that the naming itself caused; a task that had already failed is
        // not listed here.
        if (named.Outcome == TTaskOutcome::Failed && result.Outcome != TTaskOutcome::Failed)
            failures.push_back(named.Message);
    }
}

std::vector<std::string> TJobList::ReLoadList(const std::vector<TTaskResult>& results) {
    // With the engine emptied, each rebuilt job's task goes in at its own index, behind those of
    // the jobs already rebuilt.
    FEngine.ClearTasks();
    std::vector<std::string> failures;
    // Needs the old working paths, so it must come before they are cleared below.
    GiveFinalNames(results, failures);
    // The old working files have taken their final names (or hold nothing, or a kept output that
    // could not be named); the rebuilt jobs name theirs afresh.
    FSettledWorkingFiles.clear();
    FWorkingFiles.clear();
    // The strings are emptied but not erased, so the list keeps its length and EraseEntries can
    // still work by index.
    for (std::string& file : FOutFiles)
        file.clear();
    // The index advances only when a job is kept. If job 1 of 0, 1 and 2 cannot be opened, it is
    // erased, old job 2 moves to 1 and is tried next.
    for (int i = 0; i < Count();) {
        std::string error;
        std::optional<TJob> job;
        if (InsertConvertTask(i, FRecords[i], i, job, error) == TAddOutcome::Added) {
            // The row keeps what the run showed in it until the next run starts.
            const TJobRow shown = FRows[std::size_t(i)];
            // InsertEntries sets the state to Waiting, so the state is saved before and put back
            // after.
            const TJobState state = FStates[std::size_t(i)];
            EraseEntries(i);
            InsertEntries(i, *job);
            for (TSubItem item : {siProgress, siTime, siOutSize})
                FRows[std::size_t(i)].SubItems[item] = shown.SubItems[item];
            FRows[std::size_t(i)].Note = shown.Note;
            FStates[std::size_t(i)] = state;
            ++i;
            continue;
        }
        failures.push_back(FInFiles[std::size_t(i)] + ": " + error);
        if (FObserver) FObserver->RowsAboutToBeRemoved(i, i);
        EraseEntries(i);
        if (FObserver) FObserver->RowsRemoved();
    }
    // Kept rows are reported together once all jobs are made; only removals are announced one by
    // one.
    if (FObserver && Count() > 0) FObserver->RowsChanged(0, Count() - 1);
    Changed(TListChange::Run);
    return failures;
}

bool TJobList::InStep(std::string* why) const {
    const auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    const std::size_t n = std::size_t(Count());
    // The sizes are compared first because the loop below reads every list by the record's index.
    if (FRows.size() != n || FInFiles.size() != n || FFolders.size() != n ||
        FOutFiles.size() != n || FOutKinds.size() != n || FStates.size() != n ||
        std::size_t(FEngine.TaskCount()) != n)
        return fail("the places hold different numbers of jobs");
    for (std::size_t i = 0; i < n; ++i) {
        const TOutFileSet& record = FRecords[int(i)];
        const TJobRow& row = FRows[i];
        const std::string at = " at " + std::to_string(i);
        if (FInFiles[i] != record.FileName || row.Caption != FileNameOf(record.FileName))
            return fail("input differs" + at);
        if (row.SubItems[siOutput] != record.OutputFileName) return fail("output differs" + at);
        // Folder and name of the working file are checked separately, since one is kept in
        // FFolders and the other in the row.
        if (FolderOf(FOutFiles[i]) != FFolders[i] ||
            row.SubItems[siWorking] != FileNameOf(FOutFiles[i]))
            return fail("working file differs" + at);
    }
    return true;
}

} // namespace lumavid

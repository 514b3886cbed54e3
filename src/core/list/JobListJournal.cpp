/*
 * Keeps the stored copy of the job list current. A Run change is written at once, as is any change
 * when no save request callback is set; other edits only mark a save as pending and ask for it
 * once, so a burst of edits shares one write through SavePending. Close writes a last copy while
 * unfinished jobs remain and removes the file otherwise.
 */
#include "core/list/JobListJournal.h"

#include "core/list/JobList.h"

#include <exception>

namespace lumavid {

std::vector<TSavedJob> SavedJobsOf(const TJobList& list) {
    std::vector<TSavedJob> jobs;
    jobs.reserve(std::size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        jobs.push_back({list.Record(i), list.State(i), list.FOutFileList()[std::size_t(i)]});
    return jobs;
}

TJobListJournal::TJobListJournal(const TJobList& list, const TJobListStore& store,
                                 std::function<void()> requestSave)
    : FList(list), FStore(store), FRequestSave(std::move(requestSave)) {}

void TJobListJournal::Changed(TListChange change) {
    if (change == TListChange::Run || !FRequestSave) {
        Save();
        return;
    }
    if (FPending) return;
    FPending = true;
    FRequestSave();
}

void TJobListJournal::SavePending() {
    if (FPending) Save();
}

void TJobListJournal::Save() {
    FPending = false;
    if (!FList.InStep()) return;
    try {
        FStore.Save(SavedJobsOf(FList));
        FFailing = false;
    } catch (const std::exception& error) {
        // Only the first of several failures in a row is reported; a save that succeeds clears
        // FFailing and so arms the report again.
        if (!FFailing && FOnSaveFailed) FOnSaveFailed(error.what());
        FFailing = true;
    }
}

void TJobListJournal::Close() {
    FPending = false;
    if (!FList.InStep()) return;
    const std::vector<TSavedJob> jobs = SavedJobsOf(FList);
    if (HasUnfinishedJobs(jobs))
        Save();
    else
        FStore.Remove();
}

} // namespace lumavid

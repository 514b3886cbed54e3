/*
 * Decides when the job list goes to disk and whether the caller waits for it. An edit only marks
 * the list as pending until SavePending hands its text to a background write; run changes and
 * Close write directly. Each path first waits for the write in progress, so an older text cannot
 * land on a newer one.
 */
#include "core/list/SavedListJournal.h"

#include "core/list/JobList.h"

#include <exception>

namespace lumavid {

std::vector<TSavedJob> SavedJobsOf(const TJobList& list) {
    std::vector<TSavedJob> jobs;
    jobs.reserve(std::size_t(list.Count()));
    // An output dealt with at its job's end has no working file left to tidy up.
    for (int i = 0; i < list.Count(); ++i)
        jobs.push_back(
            {list.Record(i), list.State(i),
             list.OutputSettled(i) ? std::string() : list.FOutFileList()[std::size_t(i)]});
    return jobs;
}

TSavedListJournal::TSavedListJournal(const TJobList& list, const TSavedListFile& store,
                                     std::function<void()> requestSave)
    : FList(list), FStore(store), FRequestSave(std::move(requestSave)) {}

void TSavedListJournal::Changed(TListChange change) {
    if (change == TListChange::Run || !FRequestSave) {
        Save();
        return;
    }
    if (FPending) return;
    // Set before the request, so a host that calls SavePending from within it finds the edit
    // pending.
    FPending = true;
    FRequestSave();
}

TSavedListJournal::~TSavedListJournal() {
    // Waits without reporting, so a failure of this last write is not passed on; Close reports it.
    if (FWriting.valid()) FWriting.wait();
}

void TSavedListJournal::SavePending() {
    if (!FPending) return;
    FPending = false;
    Wait();
    if (!FList.InStep()) return;
    // The text is made here, from the list as it is now; only the disk is left to the thread.
    FWriting =
        std::async(std::launch::async, [store = FStore, text = SavedListText(SavedJobsOf(FList))] {
            try {
                store.SaveText(text);
                return std::string();
            } catch (const std::exception& error) {
                return std::string(error.what());
            }
        });
}

void TSavedListJournal::Wait() {
    // get() empties the future, so one result is reported once.
    if (FWriting.valid()) Report(FWriting.get());
}

void TSavedListJournal::Save() {
    FPending = false;
    Wait();
    if (!FList.InStep()) return;
    try {
        FStore.Save(SavedJobsOf(FList));
        Report({});
    } catch (const std::exception& error) {
        Report(error.what());
    }
}

void TSavedListJournal::Report(const std::string& error) {
    if (!error.empty() && !FFailing && FOnSaveFailed) FOnSaveFailed(error);
    FFailing = !error.empty();
}

void TSavedListJournal::Close() {
    FPending = false;
    // A write still running could otherwise recreate the file after Remove.
    Wait();
    if (!FList.InStep()) return;
    const std::vector<TSavedJob> jobs = SavedJobsOf(FList);
    if (HasUnfinishedJobs(jobs))
        Save();
    else
        FStore.Remove();
}

} // namespace lumavid

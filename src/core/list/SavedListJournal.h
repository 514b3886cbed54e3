#pragma once

// Keeps the saved job list in step with the job list. Edits of the list are coalesced: the first
// one asks the host to save soon (requestSave), and the host calls SavePending once, however many
// edits came meanwhile; the file is then written on a thread of its own, so that a long list does
// not hold up the caller while it reaches the disk. A job's start or end and the naming of outputs
// after a run are saved before Changed returns, since a crash right after them would otherwise
// lose them; writes never overtake one another. A list whose
// places disagree (TJobList::InStep) is never written over the saved one. No toolkit types; the
// host owns the timer. UI thread only.

#include "core/list/JobState.h"
#include "core/list/SavedListFile.h"

#include <functional>
#include <future>
#include <string>
#include <vector>

namespace lumavid {

class TJobList;

// The jobs of the list as they are saved: records, states, working files.
std::vector<TSavedJob> SavedJobsOf(const TJobList& list);

class TSavedListJournal {
public:
    // list and store must outlive the journal; requestSave may be empty (then every change is
    // saved at once).
    TSavedListJournal(const TJobList& list, const TSavedListFile& store,
                      std::function<void()> requestSave);
    // Waits for a write in progress.
    ~TSavedListJournal();
    TSavedListJournal(const TSavedListJournal&) = delete;
    TSavedListJournal& operator=(const TSavedListJournal&) = delete;

    // The list changed (TJobList's OnChanged).
    void Changed(TListChange change);
    // Starts writing when an edit has not been saved yet.
    void SavePending();
    bool Pending() const { return FPending; }
    // Returns once the write SavePending started has ended (its failure reported).
    void Wait();
    // The end of the session: a list with a job that has not finished is saved for the next
    // start, any other leaves nothing behind.
    void Close();

    // Called with the message when a save fails after the last one worked (once per series of
    // failures, so the user is not told on every change).
    void SetOnSaveFailed(std::function<void(const std::string&)> handler) {
        FOnSaveFailed = std::move(handler);
    }

private:
    void Save();
    void Report(const std::string& error);

    const TJobList& FList;
    const TSavedListFile& FStore;
    std::function<void()> FRequestSave;
    std::function<void(const std::string&)> FOnSaveFailed;
    bool FPending = false;
    bool FFailing = false;
    std::future<std::string> FWriting; // the background write: its error, empty when it worked
};

} // namespace lumavid

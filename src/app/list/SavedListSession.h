#pragma once

// Keeps the job list on disk while the program runs, so that it survives a crash or a power cut,
// and offers the jobs a session did not finish at the next start. The environment variable
// LUMAVID_RESTORE, read when the offer is made, answers it without asking: "yes" restores the
// jobs, "no" discards them (for scripted starts). UI thread only.

#include "core/list/SavedListFile.h"
#include "core/list/SavedListJournal.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace lumavid {

class TJobList;
class TListCommands;

class TSavedListSession : public QObject {
    Q_OBJECT
public:
    // Reads the saved list of fileName and tidies the outputs of the run it describes (finished
    // outputs take their final names, other working files go). To be made before the output
    // folder's leftover working files are removed, which would take the finished outputs too.
    TSavedListSession(QWidget* window, const std::string& fileName);
    // The end of the session: the list is saved if a job has not finished, else removed.
    ~TSavedListSession() override;

    // From now on every change of list is saved; list must outlive this object.
    void Attach(TJobList& list);
    // Once the main window is shown: tells of a saved list that was set aside, or asks whether
    // the unfinished jobs should be added again (through commands, with their saved settings).
    void OfferRestore(TListCommands& commands);

    // Writes a coalesced change now (the timer would do it shortly).
    void SavePending();

private:
    void ShowSetAside() const;
    bool AskRestore(const std::vector<TSavedJob>& jobs) const;

    QWidget* FWindow;
    TSavedListFile FStore;
    TSavedListLoad::TKind FLoaded = TSavedListLoad::TKind::None;
    std::string FSetAsideAs;
    std::vector<TSavedJob> FUnfinished;
    TJobList* FList = nullptr;
    std::unique_ptr<TSavedListJournal> FJournal;
    QTimer FTimer; // the coalesced save of the list commands' changes
};

} // namespace lumavid

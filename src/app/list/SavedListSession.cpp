#include "app/list/SavedListSession.h"

#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/ui/Messages.h"
#include "core/list/JobList.h"

#include <QStringList>

namespace lumavid {

namespace {

// Edits within this time are written together.
constexpr int kSaveDelayMs = 500;
// The restore question names at most this many inputs.
constexpr int kNamesShown = 10;

std::optional<bool> PresetAnswer() {
    const QByteArray answer = qgetenv("LUMAVID_RESTORE").trimmed().toLower();
    if (answer == "yes") return true;
    if (answer == "no") return false;
    return std::nullopt;
}

} // namespace

TSavedListSession::TSavedListSession(QWidget* window, const std::string& fileName)
    : FWindow(window), FStore(fileName) {
    TSavedListLoad load = FStore.Load();
    FLoaded = load.Kind;
    FSetAsideAs = load.SetAsideAs;
    if (load.Kind == TSavedListLoad::TKind::Read) FUnfinished = FinishInterruptedRun(load.Jobs);
    FTimer.setSingleShot(true);
    FTimer.setInterval(kSaveDelayMs);
    connect(&FTimer, &QTimer::timeout, this, &TSavedListSession::SavePending);
}

TSavedListSession::~TSavedListSession() {
    if (!FJournal) return;
    FList->SetOnChanged(nullptr);
    FJournal->SetOnSaveFailed(nullptr);
    try {
        FJournal->Close();
    } catch (...) {
        // The saved list stays as it was last written.
    }
}

void TSavedListSession::Attach(TJobList& list) {
    FList = &list;
    FJournal = std::make_unique<TSavedListJournal>(list, FStore, [this] { FTimer.start(); });
    // Told from the event loop: a failed save may come in the middle of a command. The window
    // owns this object, so it outlives the call.
    FJournal->SetOnSaveFailed([this](const std::string& error) {
        const QString text =
            Text("Dialog", "JobListSaveErr") + "\n" + QString::fromStdString(error);
        QTimer::singleShot(0, this, [this, text] { TMessages::Warning(text, "Lumavid", FWindow); });
    });
    list.SetOnChanged([this](TListChange change) { FJournal->Changed(change); });
}

void TSavedListSession::SavePending() {
    FTimer.stop();
    if (FJournal) FJournal->SavePending();
}

void TSavedListSession::ShowSetAside() const {
    const char* key = FLoaded == TSavedListLoad::TKind::Newer   ? "JobListNewer"
                      : FLoaded == TSavedListLoad::TKind::Older ? "JobListOlder"
                                                                : "JobListUnreadable";
    QString text = Text("Dialog", key);
    if (!FSetAsideAs.empty()) text += "\n" + DisplayName(FSetAsideAs);
    TMessages::Warning(text, "Lumavid", FWindow);
}

bool TSavedListSession::AskRestore(const std::vector<TSavedJob>& jobs) const {
    if (const std::optional<bool> answer = PresetAnswer()) return *answer;
    QStringList names;
    for (const TSavedJob& job : jobs) {
        if (names.size() == kNamesShown) {
            names << "...";
            break;
        }
        names << DisplayName(job.Record.FileName);
    }
    return TMessages::Confirm(Text("Dialog", "RestoreJobs") + "\n\n" + names.join('\n'), "Lumavid",
                              FWindow);
}

void TSavedListSession::OfferRestore(TListCommands& commands) {
    if (FLoaded != TSavedListLoad::TKind::Read && FLoaded != TSavedListLoad::TKind::None)
        ShowSetAside();
    FLoaded = TSavedListLoad::TKind::None;
    const std::vector<TSavedJob> jobs = std::move(FUnfinished);
    FUnfinished.clear();
    if (!jobs.empty() && AskRestore(jobs)) {
        std::vector<TOutFileSet> records;
        for (const TSavedJob& job : jobs)
            records.push_back(job.Record);
        commands.AddRecords(records);
    }
    // Declined, or none could be added: nothing is left to offer at the next start.
    if (!FList || FList->Count() == 0) FStore.Remove();
}

} // namespace lumavid

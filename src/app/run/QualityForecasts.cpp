/*
 * Searches for quality settings on one worker thread and writes the results into the listed jobs.
 * The FLook timer calls StartNext, which takes the first job that wants a search and starts the
 * worker on copies of its options, so the worker never reads the list. The worker queues Finished
 * back to this object's thread, where the thread is joined, matching jobs are rebuilt and the next
 * search begins. FWorker stays joinable from the start of a search until that join, and this is
 * what keeps searches from overlapping.
 */
#include "app/run/QualityForecasts.h"

#include "core/jobs/QualityForecast.h"
#include "core/jobs/QualityRecord.h"
#include "core/list/JobList.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/runtime/MainThread.h"

#include <chrono>

#include <exception>

namespace lumavid {

namespace {

constexpr int kLookInterval = 300; // ms

// The job has a quality target and no setting kept for its current settings.
bool WantsSearch(const TOutFileSet& record) {
    // A kept setting counts only while its key equals the key of the job's present settings.
    return record.QualityTargetOn &&
           !(record.QualitySetting >= 0 && record.QualitySearchKey == QualitySearchKey(record));
}

} // namespace

TQualityForecasts::TQualityForecasts(TJobList& list, TFFmpegVCL& engine, QObject* parent)
    : QObject(parent), FList(list), FEngine(engine) {
    FLook.setInterval(kLookInterval);
    connect(&FLook, &QTimer::timeout, this, &TQualityForecasts::StartNext);
    FLook.start();
}

// The search may be handing a message to this thread: it is served while the search ends.
TQualityForecasts::~TQualityForecasts() {
    if (!FWorker.joinable()) return;
    FSearch->Stop();
    // A plain join would block this thread while the worker may be waiting for it to take a
    // message.
    while (!FWorkerDone) {
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FWorker.join();
}

// Stop does not wait: the search still ends through Finished, which drops its outcome while FHeld
// is set.
void TQualityForecasts::Hold() {
    FHeld = true;
    if (FSearch) FSearch->Stop();
}

// Clearing FLookedAt makes the next timer tick look through the list even if it has not changed.
void TQualityForecasts::Release() {
    FHeld = false;
    FLookedAt.reset();
}

void TQualityForecasts::StartNext() {
    // An empty FLookedAt equals no count, so after a reset the list is looked through again.
    if (FHeld || FWorker.joinable() || FLookedAt == FList.ChangeCount()) return;
    FLookedAt = FList.ChangeCount();
    for (int i = 0; i < FList.Count() && i < FEngine.TasksCount(); ++i) {
        const TOutFileSet& record = FList.Record(i);
        if (!WantsSearch(record)) continue;
        const std::string key = QualitySearchKey(record);
        if (FFailed.count(key) > 0) continue;
        TFFmpeg& task = *FEngine.Tasks(i);
        const TInputOptions input = task.InputOptions(0);
        const TOutputOptions output = task.OutputOptions(0);
        FKey = key;
        FSearch = std::make_unique<TQualityForecast>();
        FWorkerDone = false;
        // The bare search pointer stays valid because FSearch is reset only after the worker has
        // been joined.
        FWorker = std::thread([this, key, input, output, search = FSearch.get()] {
            TQualityOutcome outcome;
            bool failed = false;
            try {
                outcome = search->Search(input, output);
            } catch (const std::exception&) {
                failed = true; // the run reports the reason
            }
            FWorkerDone = true;
            QMetaObject::invokeMethod(
                this, [this, key, outcome, failed] { Finished(key, outcome, failed); },
                Qt::QueuedConnection);
        });
        return;
    }
}

void TQualityForecasts::Finished(const std::string& key, const TQualityOutcome& outcome,
                                 bool failed) {
    FWorker.join();
    FSearch.reset();
    FKey.clear();
    FLookedAt.reset(); // the jobs after the one searched for are still to be looked at
    if (failed) FFailed.insert(key);
    if (FHeld || failed || outcome.Setting < 0) return;
    // Jobs are matched by key and not by index, since rows may have moved during the search, and
    // several jobs with equal settings can all take the one result.
    for (int i = 0; i < FList.Count(); ++i) {
        const TOutFileSet& listed = FList.Record(i);
        if (!WantsSearch(listed) || QualitySearchKey(listed) != key) continue;
        TOutFileSet record = listed;
        KeepQualityOutcome(record, outcome);
        std::string error;
        if (FList.RebuildJob(i, record, error)) emit Forecast(i);
    }
    StartNext();
}

} // namespace lumavid

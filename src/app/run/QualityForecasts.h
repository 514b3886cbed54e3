#pragma once

// The quality searches of the listed jobs, run in the background before Start so that each row
// shows the setting its quality target needs and what it forecasts (size, time to encode), and
// the run takes the kept setting without searching. One search at a time, on a thread of its own
// with an engine of its own; the window is never held up.
//
// A job is searched for while it has a quality target and no setting kept for its current
// settings (added with such a default, or changed in the edit dialog). A result goes to the job
// whose settings it was searched for; when that job was removed or edited meanwhile, the result
// is dropped. A run stops the search under way and starts none until it ends: the run searches
// for itself for the jobs that have no setting yet.

#include "engine/component/FFEvents.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace lumavid {

class TJobList;
class TFFmpegVCL;
class TQualityForecast;

class TQualityForecasts : public QObject {
    Q_OBJECT
public:
    // list and engine (the list's tasks, in step with its jobs) must outlive this.
    TQualityForecasts(TJobList& list, TFFmpegVCL& engine, QObject* parent = nullptr);
    ~TQualityForecasts() override;

    // A run is going: no search until Release.
    void Hold();
    void Release();
    bool Searching() const { return FWorker.joinable(); }

signals:
    // The job at index took what a search forecast.
    void Forecast(int index);

private:
    void StartNext();
    void Finished(const std::string& key, const TQualityOutcome& outcome, bool failed);

    TJobList& FList;
    TFFmpegVCL& FEngine;
    QTimer FLook; // looks for a job to search for
    std::unique_ptr<TQualityForecast> FSearch;
    std::thread FWorker;
    std::atomic<bool> FWorkerDone{false};
    std::string FKey;             // the settings of the search under way
    std::set<std::string> FFailed; // settings whose search failed: not tried again
    bool FHeld = false;
    // The list's change count when it was last looked through; none: look again.
    std::optional<std::uint64_t> FLookedAt;
};

} // namespace lumavid

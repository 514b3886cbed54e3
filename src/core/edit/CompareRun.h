#pragma once

// "Compare" in the edit dialog without its widgets: a stretch of about two seconds around the
// shown picture encoded with a job's settings as the list converts it (its record made into
// engine options, run by an engine task), into a private folder that goes with the run; then the
// stretch scored against its source, its size scaled to the whole output, and the picture at the
// shown time taken from both.

#include "core/edit/CompareWindow.h"
#include "core/jobs/JobRecord.h"
#include "core/jobs/TaskStopper.h"
#include "core/profiles/ProfileOptions.h"
#include "engine/component/FFEvents.h"
#include "engine/options/OptionRecords.h"
#include "engine/picture/Bitmap.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lumavid {

struct TCompareRequest {
    TOutFileSet Record;             // the job as the dialog shows it
    TOutputProfileOptions Profile;  // the record's profile, parsed
    std::int64_t At = 0;            // µs: the shown picture
    std::int64_t InputDuration = 0; // µs of the whole input; 0 when unknown
    // Where the private folder is made; empty: the system's temporary folder.
    std::string TemporaryParent;
    // Draws the job's overlays onto a coded frame (the conversion's custom hook); none: the
    // overlays are left out.
    std::function<void(const TOutputCallerFields&, THookInfo&)> DrawOverlays;
};

struct TCompareResult {
    enum class TState { Done, Stopped, Failed } State = TState::Failed;
    std::string Error; // of a failed compare: the engine's message
    TCompareWindow Window;
    double Score = 0;                           // SSIM of the window's pictures
    int Pictures = 0;                           // the pictures scored
    std::int64_t WindowBytes = 0;               // the encoded window's file
    std::int64_t EstimatedBytes = -1;           // the whole output, foreseen; -1 when unknown
    double EncodeSeconds = 0, ScoreSeconds = 0; // the time each part took
    // The picture at the shown time: the source scaled to the coded size, and the coded one.
    TBitmap Source, Coded;
};

// One compare, run once on a thread of its own; Stop may come from any thread. The engine's
// libraries must be loaded.
class TCompareRun {
public:
    TCompareRun() = default;
    TCompareRun(const TCompareRun&) = delete;
    TCompareRun& operator=(const TCompareRun&) = delete;

    TCompareResult Run(const TCompareRequest& request);
    // The run ends as soon as it can (its engine task is stopped), with the result Stopped.
    void Stop();
    bool Stopped() const { return FStopper.Stopped(); }

private:

    TTaskStopper FStopper;
};

} // namespace lumavid

#pragma once

// A job's quality search run alone, before the job runs, for the setting and the forecast its row
// shows: an engine task of its own opens the input and sets the output up as the job's run
// would, and only the search runs. No output file is written.

#include "core/jobs/TaskStopper.h"
#include "engine/component/FFEvents.h"
#include "engine/options/OptionRecords.h"

#include <memory>

namespace lumavid {

class TFFmpegVCL;

class TQualityForecast {
public:
    TQualityForecast();
    ~TQualityForecast();
    TQualityForecast(const TQualityForecast&) = delete;
    TQualityForecast& operator=(const TQualityForecast&) = delete;

    // Searches on the calling thread; the outcome has Setting -1 when the output has no quality
    // target or Stop came first. Raises std::runtime_error with the engine's reason when the
    // input cannot be opened or the output set up, FFmpegException when the search fails.
    TQualityOutcome Search(const TInputOptions& input, const TOutputOptions& output);
    // Ends a search under way as soon as it can; any thread.
    void Stop();

private:
    std::unique_ptr<TFFmpegVCL> FEngine;
    TTaskStopper FStopper;
};

} // namespace lumavid

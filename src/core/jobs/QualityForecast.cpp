/*
 * Runs the quality search of one output record in an engine owned by this object, with a stopper
 * that lets another thread end it.
 */
#include "core/jobs/QualityForecast.h"

#include "engine/component/FFmpegVCL.h"

#include <stdexcept>

namespace lumavid {

TQualityForecast::TQualityForecast() : FEngine(std::make_unique<TFFmpegVCL>()) {}

TQualityForecast::~TQualityForecast() = default;

TQualityOutcome TQualityForecast::Search(const TInputOptions& input, const TOutputOptions& output) {
    if (output.QualityTarget < 0) return {};
    // The engine takes pointers to the records, so it gets copies and the caller's stay as they
    // were.
    TInputOptions inputOptions = input;
    TOutputOptions outputOptions = output;
    const int index = FEngine->AddTask(input.FileName, &inputOptions);
    if (index < 0 || !FEngine->SetOutputFile(index, output.FileName, &outputOptions))
        throw std::runtime_error(FEngine->LastErrMsg());
    TFFmpeg& task = *FEngine->Tasks(index);
    // Must live until the search returns, since it ties Stop to this task.
    const TTaskStopper::TArmed armed(FStopper, task);
    if (!armed) return {};
    return task.SearchQuality();
}

void TQualityForecast::Stop() {
    FStopper.Stop();
}

} // namespace lumavid

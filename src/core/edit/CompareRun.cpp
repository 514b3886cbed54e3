/*
 * Encodes a short window of a job and scores it against its source. Run picks the window, opens
 * the input, has WindowJob build the job from it, converts in the calling thread, then measures
 * and compares the file. Everything collects in one result whose state starts as Failed, so an
 * early return needs to set only the error. FStopper is the state shared with the thread that
 * calls Stop; Run looks at it before and after each long step.
 */
#include "core/edit/CompareRun.h"

#include "base/PrivateFolder.h"
#include "core/jobs/EngineJob.h"
#include "core/jobs/FailureText.h"
#include "core/jobs/JobBuilder.h"
#include "core/jobs/JobOutcome.h"
#include "core/jobs/TaskStopper.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/quality/StretchComparison.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace lumavid {

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point began) {
    return std::chrono::duration<double>(TClock::now() - began).count();
}


// The job of the request as the list would convert it, cut down to the window: its quality
// search (when it has no kept setting) sees the window alone, and a target size counts for the
// window's share of the output.
TJob WindowJob(const TInputFacts& facts, const TCompareRequest& request,
               const TCompareWindow& window, std::int64_t outputDuration,
               const std::string& folder) {
    TOutFileSet record = request.Record;
    // Copied pictures start at a key picture, not at the window's start: the video is encoded.
    record.CopyFittingStreams = false;
    // Tells BuildJob that no name is taken, neither by a file nor by a row.
    const auto none = [](const std::string&) { return false; }; // the folder is the run's own
    TJob job = BuildJob(facts, record, request.Profile, folder, {none, none});
    // These values overwrite what BuildJob derived from the record, so they must follow it: the
    // record's own clip gives way to the window.
    TOutputOptions& output = job.OutputOptions;
    output.TimeLength = window.Length;
    output.EnableClipped = true;
    // A target of 100 MB for 200 s of output leaves 1 MB for a window of 2 s.
    output.TargetSizeBytes =
        WindowShareOfTarget(output.TargetSizeBytes, window.Length, outputDuration);
    job.InputOptions.TimeStart = window.Start;
    return job;
}

} // namespace

void TCompareRun::Stop() {
    FStopper.Stop();
}

TCompareResult TCompareRun::Run(const TCompareRequest& request) {
    TCompareResult result;
    result.Window = CompareWindowAround(request.At, request.InputDuration);
    const TOutFileSet& record = request.Record;
    // The length of the whole output, not of the window; both the target's share and the size
    // estimate are scaled by it.
    const std::int64_t outputDuration =
        OutputDurationOf(request.InputDuration, record.TrimOn, record.TrimStart, record.TrimEnd);
    const auto stopped = [&result] {
        result.State = TCompareResult::TState::Stopped;
        return result;
    };
    try {
        // Declared outside the engine's block because the encoded file in it is still read after
        // the engine is gone.
        const TPrivateFolder folder("lumavid-compare-", request.TemporaryParent);
        if (folder.Path().empty()) {
            result.Error = "Cannot create a temporary folder for the compare";
            return result;
        }
        // Carried out of the engine's block, since the job that holds the name ends there.
        std::string outputFile;
        {
            // The block destroys the engine before its output is measured and opened.
            TFFmpegVCL engine;
            if (!engine.AVLibLoaded()) {
                result.Error = "The engine libraries are not loaded";
                return result;
            }
            engine.SetTriggerEventInMainThread(false);
            if (request.DrawOverlays)
                engine.SetOnCustomHook([&engine, &request](TCustomFFmpegVCL*, THookInfo* info) {
                    request.DrawOverlays(engine.Tasks(info->TaskIndex)->OutputOptions(0), *info);
                });
            // Stays empty until the engine reports the end of task 0, which tells an encode with
            // no report from one that failed.
            std::optional<TTerminateInfo> terminated;
            engine.SetOnTerminate([&terminated](TCustomFFmpegVCL*, const TTerminateInfo& info) {
                if (info.TaskIndex == 0) terminated = info;
            });
            TInputOptions input = InputOptionsOf(record);
            // The input is opened with the window's start already set; WindowJob puts the same
            // start into the job's options.
            input.TimeStart = result.Window.Start;
            TEngineTasks tasks(engine);
            TNewTask task(tasks, 0, input);
            if (!task.Input()) {
                result.Error = PlainReason(task.Error());
                return result;
            }
            const TJob job =
                WindowJob(*task.Input(), request, result.Window, outputDuration, folder.Path());
            if (!task.Keep(job)) {
                result.Error = PlainReason(task.Error());
                return result;
            }
            outputFile = job.OutputOptions.FileName;
            {
                // Arming ties Stop to this task for the length of the conversion only. When it
                // does not take hold, the run counts as stopped and Start is not reached.
                const TTaskStopper::TArmed armed(FStopper, *engine.Tasks(0));
                if (!armed) return stopped();
                const auto began = TClock::now();
                engine.Start(0); // converts in this thread
                result.EncodeSeconds = SecondsSince(began);
            }
            // Asked before the outcome is read, so that an encode cut short by Stop is reported as
            // Stopped and not as an error.
            if (Stopped()) return stopped();
            if (!terminated) {
                result.Error = "The encode ended without a result";
                return result;
            }
            const TTaskResult ended = ResultOf(*terminated, true);
            if (ended.Outcome == TTaskOutcome::Failed) {
                result.Error = PlainReason(ended.Message, job.OutputOptions.DisableVideo);
                return result;
            }
        }
        std::error_code sizeError;
        // On an error file_size returns the largest unsigned value, which would turn into -1 here;
        // the next line puts 0 in its place.
        result.WindowBytes = std::int64_t(fs::file_size(outputFile, sizeError));
        if (sizeError) result.WindowBytes = 0;
        result.EstimatedBytes =
            EstimatedOutputBytes(result.WindowBytes, result.Window.Length, outputDuration);

        const auto began = TClock::now();
        // The lambda lets the comparison ask whether to give up. Its result is looked at only
        // after the Stopped test below, as a comparison that was cut short has no valid score.
        TStretchComparison compared =
            CompareStretch(outputFile, record.FileName, result.Window.Start, request.At,
                           [this] { return Stopped(); });
        if (Stopped()) return stopped();
        result.ScoreSeconds = SecondsSince(began);
        result.Score = compared.Score;
        result.Pictures = compared.Pictures;
        result.Source = std::move(compared.Source);
        result.Coded = std::move(compared.Coded);
        result.State = TCompareResult::TState::Done;
    } catch (const std::exception& e) {
        // An exception that arrives after Stop is taken as a result of stopping, not as a failure
        // to show.
        if (Stopped()) return stopped();
        result.Error = PlainReason(e.what());
    }
    return result;
}

} // namespace lumavid

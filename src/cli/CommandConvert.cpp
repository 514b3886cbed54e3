#include "cli/CliProgram.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/EngineRun.h"
#include "cli/HostDispatcher.h"
#include "cli/Interrupt.h"
#include "cli/RecordText.h"
#include "core/jobs/EngineJob.h"
#include "core/jobs/FailureText.h"
#include "core/jobs/FinalNames.h"
#include "core/jobs/JobBuilder.h"
#include "core/jobs/JobOutcome.h"
#include "core/jobs/OutputNaming.h"
#include "core/jobs/TargetSizeCheck.h"
#include "engine/options/SizeTarget.h"
#include "core/jobs/QualityRecord.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace lumavid {

namespace {

std::int64_t Microseconds(double seconds) {
    return std::llround(seconds * 1e6);
}

TJobSettings SettingsOf(const TCliArguments& args, const TProfileRef& profile) {
    TJobSettings settings;
    settings.Profile = {profile.Category, profile.Item, profile.Cell};
    settings.OutputFolder = AbsolutePath(OutputFolderOf(args));
    if (args.Start) settings.ClipStart = Microseconds(*args.Start);
    if (args.End) settings.ClipEnd = Microseconds(*args.End);
    settings.Ext = args.Ext;
    settings.LoudnessTarget = args.Loudness;
    settings.CopyFittingStreams = args.CopyFittingStreams;
    settings.TargetSizeBytes = args.TargetSizeBytes;
    if (args.Quality) settings.Quality = {{args.Quality->Metric, args.Quality->Target}};
    return settings;
}

// The records each job would get, and nothing converted.
int PrintOptions(const TCliArguments& args, TJobBuilder& builder) {
    int status = esSuccess;
    int number = 0;
    for (const std::string& file : args.Files) {
        std::string error;
        const std::optional<TJob> job = builder.Build(AbsolutePath(file), error);
        if (!job) {
            ReportFailure(file, error);
            status = esFailure;
            continue;
        }
        builder.Accept(*job);
        ++number;
        std::printf("%s[Job %d]\n[Input]\n%s[Output]\n%s", number > 1 ? "\n" : "", number,
                    InputOptionsText(job->InputOptions).c_str(),
                    OutputOptionsText(job->OutputOptions).c_str());
    }
    return status;
}

// The job of one file, built with its working file claimed against other programs converting into
// the same folder, handed to the engine, then accepted by the builder; nothing after the failure
// was written to stderr.
std::optional<TJob> AddJob(TJobBuilder& builder, TFFmpegVCL& engine, const std::string& file) {
    const std::string path = AbsolutePath(file);
    TEngineTasks tasks(engine);
    TNewTask task(tasks, tasks.TaskCount(), builder.Input(path));
    if (!task.Input()) {
        ReportFailure(file, PlainReason(task.Error()));
        return std::nullopt;
    }
    TJob job = builder.MakeClaimed(path, *task.Input());
    if (!task.Keep(job)) {
        TJobBuilder::ReleaseClaim(job.OutputOptions.FileName);
        ReportFailure(file, PlainReason(task.Error()));
        return std::nullopt;
    }
    builder.Accept(job);
    return job;
}

// A job whose target size its audio alone would not fit in is refused before anything is
// encoded: its task (the last one added) goes and its working file with it.
bool RefusedForSize(const TJob& job, TFFmpegVCL& engine, const std::string& file) {
    const std::string problem = TargetSizeProblem(job.OutputOptions, job.Input);
    if (problem.empty()) return false;
    engine.RemoveTask(engine.TasksCount() - 1);
    TJobBuilder::ReleaseClaim(job.OutputOptions.FileName);
    ReportFailure(file, "cannot meet the target size: " + problem);
    return true;
}

// The size an output with a target reached, on stderr with the other reports.
void ReportSizeReached(const std::string& fileName, std::int64_t target) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(NativeFileName(fileName), error);
    if (error) return;
    std::fprintf(stderr, "%s: %s, %.1f %% of the target size of %s\n", FileNameOf(fileName).c_str(),
                 SizeText(std::int64_t(bytes)).c_str(), 100.0 * double(bytes) / double(target),
                 SizeText(target).c_str());
}

// What the quality target came to, on stderr: "name: quality crf 23.4, ssim 0.9853 (searched:
// 3 trials in 4.2 s)"; nothing for a job without one.
void ReportQuality(const TJob& job, const TQualityOutcome& outcome) {
    if (outcome.Setting < 0) return;
    TOutFileSet kept = job.Record;
    KeepQualityOutcome(kept, outcome);
    char how[128] = "kept from an earlier search";
    if (outcome.Searched)
        std::snprintf(how, sizeof how,
                      "searched: %d trials in %.2f s, predicted %lld bytes; scored in %.2f s",
                      outcome.Trials, outcome.SearchSeconds, outcome.PredictedBytes,
                      outcome.ScoreSeconds);
    std::fprintf(stderr, "lumavid-cli: %s: quality %s (%s)\n", job.Record.FileName.c_str(),
                 QualityText(kept).c_str(), how);
}

// Deals with each job's output once, as the job's end is taken up: the output takes its final
// name (or goes, FinishJob), failures and warnings are written to stderr and the name the output
// really took to stdout at once, so that a run killed later has told of every output it named.
class TJobEnds {
public:
    explicit TJobEnds(const std::vector<TJob>& jobs) : FJobs(jobs), FSettled(jobs.size()) {}

    // The end of job index; result becomes Failed when the output could not be named.
    void Settle(int index, TTaskResult& result) {
        if (FSettled.at(std::size_t(index))) return;
        FSettled[std::size_t(index)] = true;
        const TJob& job = FJobs[std::size_t(index)];
        if (result.Outcome == TTaskOutcome::Failed)
            ReportFailure(job.Record.FileName,
                          PlainReason(result.Message, job.OutputOptions.DisableVideo));
        if (!result.Warning.empty()) ReportFailure(job.Record.FileName, result.Warning);
        if (result.Outcome != TTaskOutcome::Finished)
            TJobBuilder::ReleaseClaim(job.OutputOptions.FileName);
        const TJobFinish finish = FinishJob(job.OutputOptions, result);
        result = EndResult(job.OutputOptions, result, finish);
        if (!finish.Error.empty()) ReportFailure(job.OutputOptions.FinalFileName, result.Message);
        ReportQuality(job, result.Quality);
        if (finish.Named) {
            std::printf("%s\n", finish.FinalFileName.c_str());
            std::fflush(stdout);
            if (job.OutputOptions.TargetSizeBytes > 0)
                ReportSizeReached(finish.FinalFileName, job.OutputOptions.TargetSizeBytes);
        }
    }

    // Settles the jobs whose end never came; returns whether every job finished.
    bool SettleAll(std::vector<TTaskResult>& results) {
        bool allFinished = true;
        for (std::size_t i = 0; i < FJobs.size(); ++i) {
            Settle(int(i), results.at(i));
            allFinished = allFinished && results[i].Outcome == TTaskOutcome::Finished;
        }
        return allFinished;
    }

private:
    const std::vector<TJob>& FJobs;
    std::vector<bool> FSettled;
};

} // namespace

int RunConvert(const TCliArguments& args) {
    const TProfileRef profile = FindProfile(args.Profile);
    TJobSettings settings = SettingsOf(args, profile);
    if (!LoadLibrariesOrReport()) return esFailure;
    TJobBuilder builder(std::move(settings));
    if (args.PrintOptions) return PrintOptions(args, builder);

    THostDispatcher host;
    TProgressView view(stderr, ProgressOnTerminal());
    TEngineRun run(host.Dispatcher(), view);

    bool allAdded = true;
    std::vector<TJob> jobs;
    std::vector<std::string> notSetUp; // the files an interrupt came before
    for (std::size_t i = 0; i < args.Files.size(); ++i) {
        if (TInterruptWatch::Raised()) { // the jobs set up so far do not start
            notSetUp.assign(args.Files.begin() + std::ptrdiff_t(i), args.Files.end());
            break;
        }
        std::optional<TJob> job = AddJob(builder, run.Engine(), args.Files[i]);
        if (job && RefusedForSize(*job, run.Engine(), args.Files[i])) job.reset();
        if (!job) {
            allAdded = false;
            continue;
        }
        view.SetName(int(jobs.size()), FileNameOf(job->OutputOptions.FinalFileName));
        view.SetNote(int(jobs.size()), CopiedStreamsText(job->Copy));
        jobs.push_back(std::move(*job));
    }
    TJobEnds ends(jobs);
    std::vector<TTaskResult> results =
        run.Run(args.Jobs, [&ends](int index, TTaskResult& result) { ends.Settle(index, result); });
    const bool allFinished = ends.SettleAll(results);
    for (std::size_t i = 0; i < notSetUp.size(); ++i) {
        const int index = int(jobs.size() + i);
        view.SetName(index, FileNameOf(notSetUp[i]));
        view.Ended(index, OutcomeText(TTaskOutcome::Stopped));
    }
    return allAdded && allFinished && notSetUp.empty() ? esSuccess : esFailure;
}

} // namespace lumavid

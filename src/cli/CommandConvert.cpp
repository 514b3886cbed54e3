#include "cli/CliProgram.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/EngineRun.h"
#include "cli/HostDispatcher.h"
#include "cli/Interrupt.h"
#include "cli/RecordText.h"
#include "core/OutputNaming.h"
#include "core/jobs/EngineJob.h"
#include "core/jobs/FailureText.h"
#include "core/jobs/JobBuilder.h"
#include "core/jobs/JobOutcome.h"

#include <cmath>
#include <cstdio>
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

// The job of one file, built and handed to the engine, then accepted by the builder; nothing after
// the failure was written to stderr.
std::optional<TJob> AddJob(TJobBuilder& builder, TFFmpegVCL& engine, const std::string& file) {
    const std::string path = AbsolutePath(file);
    std::string error;
    std::optional<TJob> job;
    const TJobMaker make = [&](const TInputFacts& input) { return builder.Make(path, input); };
    if (AddToEngine(engine, builder.Input(path), make, job, error) != TAddOutcome::Added) {
        ReportFailure(file, PlainReason(error));
        return std::nullopt;
    }
    builder.Accept(*job);
    return job;
}

// After the run the working files take their final names (FinishJobs); each failure is written
// to stderr and each final name to stdout. Returns whether every job finished.
bool ReportEnds(const std::vector<TJob>& jobs, const std::vector<TTaskResult>& results) {
    const std::vector<TJobFinish> finishes = FinishJobs(jobs, results);
    bool allFinished = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const TTaskResult& result = results[i];
        allFinished = allFinished && result.Outcome == TTaskOutcome::Finished;
        if (result.Outcome == TTaskOutcome::Failed)
            ReportFailure(jobs[i].Record.FileName,
                          PlainReason(result.Message, jobs[i].OutputOptions.DisableVideo));
        if (!result.Warning.empty()) ReportFailure(jobs[i].Record.FileName, result.Warning);
        if (!finishes[i].Error.empty()) {
            ReportFailure(jobs[i].OutputOptions.FinalFileName, finishes[i].Error);
            allFinished = false;
        }
        if (finishes[i].Named) std::printf("%s\n", jobs[i].OutputOptions.FinalFileName.c_str());
    }
    return allFinished;
}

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
    for (const std::string& file : args.Files) {
        if (TInterruptWatch::Raised()) break; // the jobs set up so far do not start
        std::optional<TJob> job = AddJob(builder, run.Engine(), file);
        if (!job) {
            allAdded = false;
            continue;
        }
        view.SetName(int(jobs.size()), FileNameOf(job->OutputOptions.FinalFileName));
        jobs.push_back(std::move(*job));
    }
    const std::vector<TTaskResult> results = run.Run(args.Jobs);
    const bool allFinished = ReportEnds(jobs, results);
    return allAdded && allFinished ? esSuccess : esFailure;
}

} // namespace lumavid

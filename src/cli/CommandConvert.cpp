#include "cli/CliProgram.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/EngineRun.h"
#include "cli/HostDispatcher.h"
#include "cli/JobBuilder.h"
#include "cli/RecordText.h"
#include "core/AppPaths.h"
#include "core/FinalNames.h"
#include "core/OutputNaming.h"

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
    settings.Profile = &profile;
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
        const std::optional<TCliJob> job = builder.Build(AbsolutePath(file), error);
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

// After the run, as after a run of the desktop program, the working files take their final
// names; the working file of a job that never ran or failed is removed instead, so no final name
// is given to a file that holds no conversion. Returns whether every job finished.
bool FinishJobs(const std::vector<TCliJob>& jobs, const std::vector<TTaskResult>& results) {
    bool allFinished = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const TOutputOptions& output = jobs[i].OutputOptions;
        const TTaskResult& result = results[i];
        allFinished = allFinished && result.Outcome == TTaskOutcome::Finished;
        if (result.Outcome == TTaskOutcome::Failed)
            ReportFailure(jobs[i].Record.FileName, result.Message);
        if (result.Outcome == TTaskOutcome::Failed || result.Outcome == TTaskOutcome::NotStarted) {
            RemoveFile(output.FileName);
            continue;
        }
        std::string error;
        if (!GiveFinalName(output.FileName, output.FinalFileName, error)) {
            ReportFailure(output.FinalFileName, error);
            allFinished = false;
            continue;
        }
        std::printf("%s\n", output.FinalFileName.c_str());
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
    run.Engine().LoadAVLib(AppPath() + "bin/Qorvdll");

    bool allAdded = true;
    std::vector<TCliJob> jobs;
    for (const std::string& file : args.Files) {
        std::string error;
        std::optional<TCliJob> job = builder.Build(AbsolutePath(file), error);
        if (!job) ReportFailure(file, error);
        if (!job || !AddToEngine(run.Engine(), *job)) {
            allAdded = false;
            continue;
        }
        builder.Accept(*job);
        view.SetName(int(jobs.size()), FileNameOf(job->OutputOptions.FinalFileName));
        jobs.push_back(std::move(*job));
    }
    const std::vector<TTaskResult> results = run.Run(args.Jobs);
    const bool allFinished = FinishJobs(jobs, results);
    return allAdded && allFinished ? esSuccess : esFailure;
}

} // namespace lumavid

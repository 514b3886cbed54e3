/*
 * Joins the given input files into one output and turns the result into an exit status. The parts
 * are checked first, and one refused part ends the command; the accepted ones are then added to
 * the engine, the output is set up, and the single task is run and finished. Failures go to
 * stderr, and the final path goes to stdout once finishing reports it as named.
 */
#include "cli/CliProgram.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/EngineRun.h"
#include "cli/HostDispatcher.h"
#include "core/jobs/FailureText.h"
#include "core/jobs/JobOutcome.h"
#include "core/jobs/MergeJob.h"
#include "core/jobs/OutputNaming.h"
#include "core/settings/AppPaths.h"

#include <cstdio>

namespace lumavid {

// The inputs joined into one output named "All" + n + the profile's ending in the output folder,
// as the desktop program merges the input files of its list.
int RunMerge(const TCliArguments& args) {
    const TProfileRef profile = FindProfile(args.Profile);
    const std::string folder = AbsolutePath(OutputFolderOf(args));
    if (!LoadLibrariesOrReport()) return esFailure;

    // The host comes first so that it is destroyed last: the run's destructor stops the engine
    // while the dispatcher is still installed.
    THostDispatcher host;
    TProgressView view(stderr, ProgressOnTerminal());
    TEngineRun run(host.Dispatcher(), view);
    TFFmpegVCL& engine = run.Engine();
    std::vector<std::string> files;
    for (const std::string& given : args.Files)
        files.push_back(AbsolutePath(given));
    // Parts that lack the picture or sound of the others cannot be joined.
    const std::vector<TInputFailure> refused = CheckMergeParts(files, AppPath() + "bin/Qorvdll");
    for (const TInputFailure& failure : refused)
        ReportFailure(failure.FileName, failure.Message);
    if (!refused.empty()) return esFailure;
    const std::vector<TInputFailure> failures = AddMergeInputs(engine, files);
    for (const TInputFailure& failure : failures)
        ReportFailure(failure.FileName, failure.Message);
    // From here on a task must exist, since at(0) below throws on an empty result list.
    if (engine.TasksCount() == 0) return esFailure;

    TOutputOptions output;
    std::string error;
    if (!SetUpMergeOutput(engine, profile.Cell, folder, {}, output, error)) {
        ReportFailure(output.FinalFileName, PlainReason(error));
        return esFailure;
    }
    view.SetName(0, FileNameOf(output.FinalFileName));

    TTaskResult result = run.Run(1).at(0);
    const TJobFinish finish = FinishJob(output, result);
    result = EndResult(output, result, finish);
    if (result.Outcome == TTaskOutcome::Failed) {
        ReportFailure(output.FinalFileName, PlainReason(result.Message, output.DisableVideo));
        return esFailure;
    }
    if (!result.Warning.empty()) ReportFailure(finish.FinalFileName, result.Warning);
    if (finish.Named) std::printf("%s\n", finish.FinalFileName.c_str());
    // An input that could not be added makes the status a failure even when the merge itself
    // finished.
    return failures.empty() && result.Outcome == TTaskOutcome::Finished ? esSuccess : esFailure;
}

} // namespace lumavid

#include "cli/CliProgram.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/EngineRun.h"
#include "cli/HostDispatcher.h"
#include "core/AppPaths.h"
#include "core/MergeOptions.h"
#include "core/OutputNaming.h"
#include "core/ProfileOptions.h"

#include <cstdio>

namespace lumavid {

namespace {

// Every input that opens becomes an input of the one task, in command-line order; the first that
// opens creates the task. Returns whether every input was added.
bool AddInputs(TFFmpegVCL& engine, const std::vector<std::string>& files) {
    bool allAdded = true;
    for (const std::string& given : files) {
        const std::string file = AbsolutePath(given);
        TInputOptions options;
        options.FileName = file;
        const bool added = engine.TasksCount() == 0 ? engine.AddTask(file, &options) >= 0
                                                    : engine.AddInputFile(0, file, &options);
        if (!added) {
            ReportFailure(file, "File open error! " + engine.LastErrMsg());
            allAdded = false;
        }
    }
    return allAdded;
}

} // namespace

// The inputs joined into one output named "All" + n + the profile's ending in the output folder,
// as the desktop program merges the input files of its list.
int RunMerge(const TCliArguments& args) {
    const TProfileRef profile = FindProfile(args.Profile);
    const std::string folder = AbsolutePath(OutputFolderOf(args));
    if (!LoadLibrariesOrReport()) return esFailure;

    THostDispatcher host;
    TProgressView view(stderr, ProgressOnTerminal());
    TEngineRun run(host.Dispatcher(), view);
    TFFmpegVCL& engine = run.Engine();
    engine.LoadAVLib(AppPath() + "bin/Qorvdll");
    const bool allAdded = AddInputs(engine, args.Files);
    if (engine.TasksCount() == 0) return esFailure;

    TOutputOptions output = GetMergeOutputOptions(ParseProfileOptions(profile.Cell));
    output.FileName = MergeOutputFileName(folder, output.FileExt, FileExists);
    output.FinalFileName = output.FileName;
    if (!engine.SetOutputFile(0, output.FileName, &output)) {
        ReportFailure(output.FileName, "Cannot convert, error: " + engine.LastErrMsg());
        return esFailure;
    }
    view.SetName(0, FileNameOf(output.FileName));

    const TTaskResult result = run.Run(1).at(0);
    if (result.Outcome == TTaskOutcome::Failed) {
        ReportFailure(output.FileName, result.Message);
        RemoveFile(output.FileName);
        return esFailure;
    }
    std::printf("%s\n", output.FileName.c_str());
    return allAdded && result.Outcome == TTaskOutcome::Finished ? esSuccess : esFailure;
}

} // namespace lumavid

#pragma once

#include "cli/CliArgs.h"

#include <string>

namespace lumavid {

// Exit status of a command.
enum TExitStatus : int {
    esSuccess = 0, // every job finished
    esFailure = 1, // some job or file failed; each failure was written to stderr
    esUsage = 2    // the command line cannot be used
};

// The commands. Each writes its results on stdout, progress and failures on stderr, and throws
// TUsageError for arguments that name nothing usable (a profile, an output folder).
int RunProfiles();
int RunProbe(const TCliArguments& args);
int RunConvert(const TCliArguments& args);
int RunMerge(const TCliArguments& args);
// invokedAs: the program's name as it was started (argv[0]), which the printed commands run.
int RunPlan(const TCliArguments& args, const std::string& invokedAs);

} // namespace lumavid

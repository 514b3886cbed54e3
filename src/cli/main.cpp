// lumavid-cli: the converter for scripts and machines without a display. It lists the profile
// catalogue, describes media files, and converts or merges files with the desktop program's
// profiles, folders and naming rules; for a batch spread over many machines it prints the
// commands that convert each file on its own.

#include "cli/CliArgs.h"
#include "cli/CliProgram.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "core/settings/Platform.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

using namespace lumavid;

namespace {

int RunCommand(const TCliArguments& args, const std::string& invokedAs) {
    switch (args.Command) {
    case TCliCommand::Profiles:
        return RunProfiles();
    case TCliCommand::Probe:
        return RunProbe(args);
    case TCliCommand::Convert:
        return RunConvert(args);
    case TCliCommand::Merge:
        return RunMerge(args);
    case TCliCommand::Plan:
        return RunPlan(args, invokedAs);
    case TCliCommand::Help:
        break;
    }
    std::fputs(UsageText(), stdout);
    return esSuccess;
}

} // namespace

int main(int argc, char** argv) {
    TuneAllocatorForMediaLibraries();
    std::setlocale(LC_ALL, "");
    // Numbers the engine and the libraries read ("29.97", "0.5*PTS") must read the same in every
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    try {
        // File names are the file system's bytes, whatever the locale makes of them.
        const TCliArguments parsed =
            ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
        // From the start of a conversion: an interrupt while the program and the jobs are set up
        // stops the run before it begins, and leaves no working file either.
        std::optional<TInterruptWatch> interrupt;
        if (parsed.Command == TCliCommand::Convert || parsed.Command == TCliCommand::Merge)
            interrupt.emplace();
        SetUpProgramFolder();
        return RunCommand(parsed, argc > 0 ? argv[0] : "lumavid-cli");
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "lumavid-cli: %s\n%s", e.what(), UsageText());
        return esUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumavid-cli: %s\n", e.what());
        return esFailure;
    }
}

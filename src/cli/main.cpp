// lumavid-cli: the converter for scripts and machines without a display. It lists the profile
// catalogue, describes media files, and converts or merges files with the desktop program's
// profiles, folders and naming rules.

#include "cli/CliArgs.h"
#include "cli/CliProgram.h"
#include "cli/Commands.h"
#include "cli/Interrupt.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace lumavid;

namespace {

int RunCommand(const TCliArguments& args) {
    switch (args.Command) {
    case TCliCommand::Profiles:
        return RunProfiles();
    case TCliCommand::Probe:
        return RunProbe(args);
    case TCliCommand::Convert: {
        // From the start: an interrupt while the jobs are set up leaves no working file either.
        const TInterruptWatch interrupt;
        return RunConvert(args);
    }
    case TCliCommand::Merge: {
        const TInterruptWatch interrupt;
        return RunMerge(args);
    }
    case TCliCommand::Help:
        break;
    }
    std::fputs(UsageText(), stdout);
    return esSuccess;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Numbers the engine and the libraries read ("29.97", "0.5*PTS") must read the same in every
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    try {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i)
            args.push_back(ProgramText(argv[i]));
        const TCliArguments parsed = ParseArguments(args);
        SetUpProgramFolder();
        return RunCommand(parsed);
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "lumavid-cli: %s\n%s", e.what(), UsageText());
        return esUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumavid-cli: %s\n", e.what());
        return esFailure;
    }
}

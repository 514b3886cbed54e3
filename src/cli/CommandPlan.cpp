#include "cli/CliProgram.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/ShellQuote.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumavid {

namespace {

// The program the commands run: found on PATH by its bare name on every host that has it, as
// here; otherwise the same path, absolute, as the hosts share the installation's layout.
std::string ProgramOfCommands(const std::string& invokedAs) {
    if (invokedAs.find('/') == std::string::npos) return invokedAs;
    return AbsolutePath(invokedAs);
}

// Seconds written so that they read back as the same number.
std::string SecondsText(double seconds) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), seconds);
    return std::string(text.data(), result.ptr);
}

// The words every command shares: the program, convert and the options, up to the files.
std::vector<std::string> CommonWords(const TCliArguments& args, const std::string& invokedAs) {
    const std::string output = AbsolutePath(OutputFolderOf(args));
    std::vector<std::string> words = {
        ProgramOfCommands(invokedAs), "convert", "--profile", args.Profile, "--output", output};
    if (args.Start)
        words.insert(words.end(),
                     {"--start", SecondsText(*args.Start), "--end", SecondsText(*args.End)});
    if (!args.Ext.empty()) words.insert(words.end(), {"--ext", args.Ext});
    if (args.Loudness) words.insert(words.end(), {"--loudness", std::to_string(*args.Loudness)});
    if (!args.CopyFittingStreams) words.push_back("--no-copy");
    if (args.TargetSizeBytes > 0)
        words.insert(words.end(), {"--target-size", std::to_string(args.TargetSizeBytes)});
    if (args.Quality)
        words.insert(words.end(),
                     {"--quality", args.Quality->Metric + ":" + SecondsText(args.Quality->Target)});
    if (args.PrintOptions) words.push_back("--print-options");
    words.push_back("--"); // no file is read as an option
    return words;
}

} // namespace

int RunPlan(const TCliArguments& args, const std::string& invokedAs) {
    FindProfile(args.Profile); // an unknown profile fails here, not on every host
    const std::vector<std::string> common = CommonWords(args, invokedAs);
    std::vector<std::string> commands;
    for (const std::string& file : args.Files) {
        std::vector<std::string> words = common;
        words.push_back(AbsolutePath(file));
        commands.push_back(ShellCommandLine(words));
        if (!args.NullTerminated && commands.back().find('\n') != std::string::npos)
            throw TUsageError("the command for \"" + file +
                              "\" holds a line break: use --null (and parallel -0)");
    }
    const char end = args.NullTerminated ? '\0' : '\n';
    for (const std::string& command : commands) {
        std::fwrite(command.data(), 1, command.size(), stdout);
        std::fputc(end, stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        ReportFailure("cannot write the plan", std::strerror(errno));
        return esFailure;
    }
    return esSuccess;
}

} // namespace lumavid

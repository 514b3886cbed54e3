#include "cli/CommandSupport.h"

#include "cli/CliProgram.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace lumavid {

namespace {

constexpr std::size_t kSuggestions = 3;

} // namespace

TProfileRef FindProfile(const std::string& name) {
    const TProfileIndex index(LoadProfileCatalogue());
    if (const TProfileRef* found = index.Find(name)) return *found;
    std::string message = "unknown profile \"" + name + "\"";
    const std::vector<std::string> closest = index.Closest(name, kSuggestions);
    if (!closest.empty()) {
        message += "; the closest are:";
        for (const std::string& candidate : closest)
            message += "\n    " + candidate;
    }
    throw TUsageError(message);
}

std::string OutputFolderOf(const TCliArguments& args) {
    try {
        return ResolveOutputFolder(args.OutputFolder);
    } catch (const std::runtime_error& e) {
        if (args.OutputFolder.empty()) throw;
        throw TUsageError(e.what());
    }
}

bool LoadLibrariesOrReport() {
    std::string error;
    if (LoadEngineLibraries(error)) return true;
    ReportFailure("cannot load the engine libraries", error);
    return false;
}

namespace {

// The message as the terminal line shows it: without the subject, which the line names first
// (the engine's messages name the file they are about, also by a longer path), and with line
// feeds alone as line ends.
std::string TerminalText(const std::string& subject, std::string message) {
    const std::string named = subject + ": ";
    for (std::size_t from = 0, at; !subject.empty() &&
                                    (at = message.find(named, from)) != std::string::npos;) {
        const std::size_t space = at == 0 ? std::string::npos : message.rfind(' ', at - 1);
        const std::size_t start = space == std::string::npos ? 0 : space + 1;
        // The subject itself, or a path that ends with it.
        if (start == at || message[at - 1] == '/')
            message.erase(start, at + named.size() - start);
        else
            from = at + 1;
    }
    for (std::size_t at; (at = message.find('\r')) != std::string::npos;)
        message.erase(at, 1);
    return message;
}

// Whether text names path as a whole (not as the start of a longer name): the engine ends some
// messages with the file they are about ("... from /x/cut.wav").
bool NamesPath(const std::string& text, const std::string& path) {
    static const std::string ends = " \t\n:;,)\"'";
    for (std::size_t at = text.find(path); !path.empty() && at != std::string::npos;
         at = text.find(path, at + 1)) {
        const std::size_t after = at + path.size();
        const bool startsWord = at == 0 || text[at - 1] == ' ' || text[at - 1] == '"' ||
                                text[at - 1] == '\'' || text[at - 1] == '/';
        if (startsWord && (after == text.size() || ends.find(text[after]) != std::string::npos))
            return true;
    }
    return false;
}

} // namespace

void ReportFailure(const std::string& subject, const std::string& message) {
    const std::string text = TerminalText(subject, message);
    if (NamesPath(text, subject))
        std::fprintf(stderr, "lumavid-cli: %s\n", text.c_str());
    else
        std::fprintf(stderr, "lumavid-cli: %s: %s\n", subject.c_str(), text.c_str());
}

bool ProgressOnTerminal() {
    return isatty(fileno(stderr)) != 0;
}

} // namespace lumavid

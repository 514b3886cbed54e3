/*
 * Gives the converting commands their shared lookups and failure output. What the user named
 * wrongly is thrown as TUsageError, while libraries that fail to load are reported on stderr and
 * told by a false return.
 */
#include "cli/CommandSupport.h"

#include "cli/CliProgram.h"
#include "core/jobs/FailureText.h"

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace lumavid {

namespace {

constexpr std::size_t kSuggestions = 3;

} // namespace

TProfileRef FindProfile(const std::string& name) {
    const TProfileIndex index(LoadProfileCatalogue());
    // Copied out, because the index ends with this function.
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
        // With no folder given, the failure is not about the command line, so the original
        // exception goes on unchanged.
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

void ReportFailure(const std::string& subject, const std::string& message) {
    std::fprintf(stderr, "lumavid-cli: %s\n", FailureLine(subject, message).c_str());
}

bool ProgressOnTerminal() {
    return isatty(fileno(stderr)) != 0;
}

} // namespace lumavid

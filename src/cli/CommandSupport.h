#pragma once

#include "cli/CliArgs.h"
#include "core/profiles/ProfileLookup.h"

#include <string>

namespace lumavid {

// The parts of the converting commands that are the same for each.

// The profile named on the command line. Throws TUsageError naming the closest profiles when
// there is no such item.
TProfileRef FindProfile(const std::string& name);

// The output folder (ResolveOutputFolder); a given folder that does not exist is a usage error.
std::string OutputFolderOf(const TCliArguments& args);

// Loads the engine libraries; false after the failure was written to stderr.
bool LoadLibrariesOrReport();

// "lumavid-cli: subject: message" on stderr; "lumavid-cli: message" when the message itself
// names the subject, so that a path is printed once.
void ReportFailure(const std::string& subject, const std::string& message);

// Whether the progress view may redraw lines in place.
bool ProgressOnTerminal();

} // namespace lumavid

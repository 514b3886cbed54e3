#pragma once

// Runs the built lumavid-cli as a child process with its output captured in files, in a home of
// its own (HOME and XDG_* point into a temporary folder), so that no run touches a real home.

#include "support/MediaFixtures.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumavid::test {

struct TCliResult {
    int Status = -1; // exit status; -1 when the program did not exit normally
    std::string Out, Err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string Program() { return LUMAVID_PROGRAM_DIR "/lumavid-cli"; }
    // Runs the program to its end.
    TCliResult Run(const std::vector<std::string>& args);
    // Runs the program with name as its argv[0].
    TCliResult RunNamed(const std::string& name, const std::vector<std::string>& args);
    // Runs script with /bin/sh in the same home, args as its $1, $2 ...
    TCliResult RunShell(const std::string& script, const std::vector<std::string>& args = {});
    // Starts the program; Wait collects it. Programs that run at the same time need captures of
    // their own: capture names the files their output is kept in.
    pid_t Start(const std::vector<std::string>& args, const std::string& capture = "");
    pid_t StartShell(const std::string& script, const std::vector<std::string>& args = {},
                     const std::string& capture = "");
    TCliResult Wait(pid_t pid);
    // What the running program of that capture has written to stderr so far.
    std::string ErrSoFar(const std::string& capture = "") const;

    // A folder inside the test's temporary folder, created.
    std::string Folder(const std::string& name) const;
    // The names in a folder, sorted.
    static std::vector<std::string> Names(const std::string& folder);
    static void Touch(const std::string& path);

    TTempFolder Temp;

private:
    // Starts the executable at path with argv; its output goes to capture's files.
    pid_t Spawn(const std::string& path, std::vector<std::string> argv, const std::string& capture);

    std::optional<TPrivateHome> FHome;
    std::map<pid_t, std::string> FCaptures;
};

} // namespace lumavid::test

#pragma once

// Runs the built lumavid-cli as a child process with its output captured in files, in a home of
// its own (HOME and XDG_* point into a temporary folder), so that no run touches a real home.

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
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
    // Starts the program; Wait collects it.
    pid_t Start(const std::vector<std::string>& args);
    TCliResult Wait(pid_t pid);
    // What the running program has written to stderr so far.
    std::string ErrSoFar() const;

    // A folder inside the test's temporary folder, created.
    std::string Folder(const std::string& name) const;
    // The names in a folder, sorted.
    static std::vector<std::string> Names(const std::string& folder);
    static void Touch(const std::string& path);

    TTempFolder Temp;

private:
    std::vector<std::pair<std::string, std::string>> FSavedEnv;
};

} // namespace lumavid::test

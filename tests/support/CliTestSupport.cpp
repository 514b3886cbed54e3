/*
 * Starts programs with posix_spawn, sends their stdout and stderr to files in the test's temporary
 * folder, and reads those files back once the child has ended. The starting methods all come down
 * to Spawn, which remembers the capture prefix under the child's pid; Wait uses that pid to
 * collect the exit status and find the files. SetUp installs the private home before any child
 * starts, because children inherit the environment as it is at that moment.
 */
#include "support/CliTestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace lumavid::test {

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

void CliTest::SetUp() {
    ASSERT_TRUE(std::filesystem::exists(Program())) << Program() << " is not built";
    FHome.emplace(Temp.Path() / "home");
}

void CliTest::TearDown() {
    FHome.reset();
}

pid_t CliTest::Start(const std::vector<std::string>& args, const std::string& capture) {
    std::vector<std::string> argv = {Program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn(Program(), std::move(argv), capture);
}

pid_t CliTest::Spawn(const std::string& path, std::vector<std::string> argv,
                     const std::string& capture) {
    // posix_spawn wants writable char pointers ended by a null. They point into argv, which is
    // held by value here and must not change until the call returns.
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opening truncates, so output has to be collected by Wait before the same capture is used
    // again.
    posix_spawn_file_actions_addopen(&actions, 1, Temp.File(capture + "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, Temp.File(capture + "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << "cannot start " << path;
    if (error != 0) return -1;
    FCaptures[pid] = capture;
    return pid;
}

TCliResult CliTest::Wait(pid_t pid) {
    TCliResult result;
    int status = 0;
    // A child killed by a signal, or a pid of -1 from a failed start, leaves Status at -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.Status = WEXITSTATUS(status);
    const std::string capture = FCaptures[pid];
    // Forgotten once reaped, since the system may reuse the pid.
    FCaptures.erase(pid);
    result.Out = ReadText(Temp.File(capture + "stdout"));
    result.Err = ReadText(Temp.File(capture + "stderr"));
    return result;
}

TCliResult CliTest::Run(const std::vector<std::string>& args) {
    return Wait(Start(args));
}

TCliResult CliTest::RunNamed(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {name};
    argv.insert(argv.end(), args.begin(), args.end());
    return Wait(Spawn(Program(), std::move(argv), ""));
}

TCliResult CliTest::RunShell(const std::string& script, const std::vector<std::string>& args) {
    return Wait(StartShell(script, args));
}

pid_t CliTest::StartShell(const std::string& script, const std::vector<std::string>& args,
                          const std::string& capture) {
    // After -c the shell takes the word following the script as $0, so the second sh keeps args
    // starting at $1.
    std::vector<std::string> argv = {"sh", "-c", script, "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    return Spawn("/bin/sh", std::move(argv), capture);
}

std::string CliTest::ErrSoFar(const std::string& capture) const {
    return ReadText(Temp.File(capture + "stderr"));
}

std::string CliTest::Folder(const std::string& name) const {
    std::filesystem::create_directories(Temp.File(name));
    return Temp.File(name);
}

std::vector<std::string> CliTest::Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void CliTest::Touch(const std::string& path) {
    std::ofstream(path, std::ios::binary) << "not media";
}

} // namespace lumavid::test

// The desktop program killed in the middle of a run and started again: the saved job list offers
// the job that had not finished, the finished output keeps its final name, and no working file of
// the cut-off run is left behind.

#include "core/list/SavedListFormat.h"
#include "support/CliTestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern "C" {
#include <libavutil/avutil.h>
}

extern char** environ;

namespace lumavid::test {
namespace {

namespace fs = std::filesystem;

class JobListRestoreTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string built = LUMAVID_PROGRAM_DIR;
        if (!fs::exists(built + "/lumavid")) GTEST_SKIP() << "the desktop program is not built";
        // A program folder of its own, with options beside the program as an earlier version kept
        // them (carried over into the test's home at the first start).
        ProgramDir = Folder("program");
        std::error_code linked;
        fs::create_hard_link(built + "/lumavid", ProgramDir + "/lumavid", linked);
        if (linked) fs::copy_file(built + "/lumavid", ProgramDir + "/lumavid");
        fs::copy_file(built + "/Lumavid.qrv", ProgramDir + "/Lumavid.qrv");
        fs::create_directories(ProgramDir + "/Languages");
        fs::create_directories(ProgramDir + "/bin/Qorvdll");
        fs::copy_file(built + "/Languages/En.lang", ProgramDir + "/Languages/En.lang");
        Out = Folder("out");
        std::ofstream(ProgramDir + "/Options.qrs") << "[Options]\nRunMode=1\nShowRunMode=0\n"
                                                      "AutoCheckNewVer=0\nVideoOPP="
                                                   << Out << "\n";
        const std::string runtime = Folder("runtime"); // no hand-over to another program
        fs::permissions(runtime, fs::perms::owner_all);
        for (auto [name, value] : {std::pair{"XDG_RUNTIME_DIR", runtime.c_str()},
                                   {"QT_QPA_PLATFORM", "offscreen"},
                                   {"SDL_AUDIODRIVER", "dummy"}})
            Environment.push_back(std::string(name) + "=" + value);
        SavedList = std::string(std::getenv("XDG_DATA_HOME")) + "/Lumavid/JobList.dat";
    }

    void TearDown() override {
        if (FPid > 0) Kill();
        CliTest::TearDown();
    }

    // Starts the desktop program with the test's environment plus extra ("NAME=value").
    void StartProgram(const std::vector<std::string>& args, const std::vector<std::string>& extra) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        env.insert(env.end(), Environment.begin(), Environment.end());
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<std::string> all = {ProgramDir + "/lumavid"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (std::string& arg : all)
            argv.push_back(arg.data());
        for (std::string& e : env)
            envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, Temp.File("stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_EQ(posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    void Kill() {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

    // The saved list as the program last wrote it; nullopt while there is none or it cannot be
    // read (never moved aside: this only looks).
    std::optional<std::vector<TSavedJob>> Saved() const {
        std::ifstream in(SavedList, std::ios::binary);
        if (!in) return std::nullopt;
        const std::string text(std::istreambuf_iterator<char>(in), {});
        std::vector<TSavedJob> jobs;
        if (ParseSavedList(text, jobs) != TSavedListParse::Read) return std::nullopt;
        return jobs;
    }

    // Polls until done holds (true) or the program ends or time runs out (false).
    bool WaitFor(const std::function<bool()>& done, int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done()) return true;
            if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
                FPid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::vector<std::string> WorkingFiles() const {
        std::vector<std::string> names;
        for (const std::string& name : Names(Out))
            if (name.starts_with("~temp")) names.push_back(name);
        return names;
    }

    static std::uintmax_t SizeOf(const std::string& path) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        return error ? 0 : size;
    }

    std::string ProgramDir, Out, SavedList;
    std::vector<std::string> Environment;
    pid_t FPid = -1;
};

TEST_F(JobListRestoreTest, KilledRunIsOfferedAgainAndLeavesNoWorkingFiles) {
    const std::string in = Folder("in");
    TMediaSpec shortClip;
    shortClip.Duration = 0.5;
    MakeMediaFile(in + "/short.mp4", shortClip);
    TMediaSpec longClip;
    longClip.Duration = 8;
    longClip.Width = 320;
    longClip.Height = 240;
    MakeMediaFile(in + "/long.mp4", longClip);

    // 1. The run is killed once the first job has finished and the second one writes its output.
    StartProgram({in + "/short.mp4", in + "/long.mp4"}, {"LUMAVID_START=1"});
    std::vector<TSavedJob> before;
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto jobs = Saved();
            if (!jobs || jobs->size() != 2 || (*jobs)[0].State != TJobState::Finished ||
                (*jobs)[1].State == TJobState::Finished || SizeOf((*jobs)[1].WorkingFile) == 0)
                return false;
            before = *jobs;
            return true;
        },
        60))
        << "no run with one finished and one running job was seen";
    Kill();
    // The finished job's output took its name when the job ended: nothing is left to tidy up.
    EXPECT_EQ(before[0].WorkingFile, "");
    const std::string finished = Out + "/" + before[0].Record.OutputFileName;
    EXPECT_GT(SizeOf(finished), 0u);

    // 2. Started again and told to restore: only the unfinished job is in the list, with its
    // saved record; the finished output keeps its final name; the cut-off output is gone.
    StartProgram({}, {"LUMAVID_RESTORE=yes"});
    std::vector<TSavedJob> restored;
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto jobs = Saved();
            if (!jobs || jobs->size() != 1 || (*jobs)[0].State != TJobState::Waiting) return false;
            restored = *jobs;
            return true;
        },
        30))
        << "the list was not restored";
    EXPECT_EQ(restored[0].Record, before[1].Record);
    const TMediaFacts facts = ReadMediaFacts(finished);
    EXPECT_NEAR(double(facts.Duration) / AV_TIME_BASE, 0.5, 0.15);
    // The restored job makes its working file when it runs, not before.
    EXPECT_TRUE(WorkingFiles().empty());
    EXPECT_FALSE(fs::exists(restored[0].WorkingFile));
    Kill();

    // 3. Declined: the saved list goes, and with it every working file.
    StartProgram({}, {"LUMAVID_RESTORE=no"});
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(SavedList); }, 30)) << "the list was kept";
    EXPECT_TRUE(WorkingFiles().empty());
    EXPECT_TRUE(fs::exists(finished));
}

} // namespace
} // namespace lumavid::test

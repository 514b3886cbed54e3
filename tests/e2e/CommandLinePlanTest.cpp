// lumavid-cli plan and GNU parallel: the plan's commands give convert exactly the arguments of one
// file each, whatever the file names hold, and a batch run through parallel (several slots of
// this machine, also as an ssh host) keeps every output, replaces no file, reports a failed file
// by its command's exit status and leaves no working file, also when it is stopped.

#include "support/CliTestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <sstream>
#include <thread>

namespace lumavid::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

constexpr const char* kProfile = "MP4/MP4 H.264 640x480";
// Time for a stopped command to name its output before parallel kills it.
constexpr const char* kTermSequence = "--termseq TERM,30000,KILL,25";

std::vector<std::string> Split(const std::string& text, char end) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, end);)
        parts.push_back(part);
    return parts;
}

double Seconds(const std::string& path) {
    return double(ReadMediaFacts(path).Duration) / 1e6;
}

class PlanTest : public CliTest {
protected:
    // The arguments of `lumavid-cli plan` for files into out.
    std::vector<std::string> PlanArgs(const std::string& out, const std::vector<std::string>& files,
                                      const std::vector<std::string>& options = {}) const {
        std::vector<std::string> args = {Program(), "plan", "--profile", kProfile, "--output", out};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }

    bool HaveParallel() { return RunShell("command -v parallel").Status == 0; }
};

// The commands are run through sh with a program of the same name that writes its arguments:
// quotes, $, a line break, bytes that are not UTF-8 and a leading dash reach it as they were
// given, relative names made absolute, the options as given.
TEST_F(PlanTest, EachCommandGivesConvertTheOptionsAndOneFile) {
    const std::string bin = Folder("bin"), out = Folder("out");
    std::ofstream(bin + "/lumavid-cli") << "#!/bin/sh\nprintf '%s\\0' \"$@\"\n";
    std::filesystem::permissions(bin + "/lumavid-cli", std::filesystem::perms::owner_all);
    const std::string cwd = std::filesystem::current_path().string();
    const std::vector<std::string> files = {"it's a \"clip\".mp4", "$HOME `x` $(y).mkv",
                                            "line\nbreak.avi",     "odd \xFF\xFE.mp4",
                                            "-dash.mp4",           Temp.File("abs.wav")};
    const std::string ext = "-x='$y' \\<CRLF>z=1";
    const std::string relativeOut = std::filesystem::relative(out, cwd).string();
    const std::vector<std::string> options = {"--start",       "0.5",  "--end",           "1.25",
                                              "--ext",         ext,    "--loudness",      "-23",
                                              "--target-size", "2.5M", "--print-options", "--null"};

    std::vector<std::string> args = PlanArgs(relativeOut, files, options);
    args.erase(args.begin()); // the program, found by its name on PATH
    const TCliResult plan = RunNamed("lumavid-cli", args);
    ASSERT_EQ(plan.Status, 0) << plan.Err;
    ASSERT_FALSE(plan.Out.empty());
    EXPECT_EQ(plan.Out.back(), '\0');
    const std::vector<std::string> commands = Split(plan.Out, '\0');
    ASSERT_EQ(commands.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const TCliResult run = RunShell("PATH=\"$1:$PATH\"; " + commands[i], {bin});
        ASSERT_EQ(run.Status, 0) << run.Err;
        std::vector<std::string> words = Split(run.Out, '\0');
        ASSERT_GT(words.size(), 4u);
        EXPECT_TRUE(words[4].starts_with("/") && std::filesystem::equivalent(words[4], out))
            << words[4];
        words[4] = out;
        const std::string file = files[i].starts_with("/") ? files[i] : cwd + "/" + files[i];
        EXPECT_EQ(words, std::vector<std::string>({"convert", "--profile", kProfile, "--output",
                                                   out, "--start", "0.5", "--end", "1.25", "--ext",
                                                   ext, "--loudness", "-23", "--target-size",
                                                   "2500000", "--print-options", "--", file}));
    }
}

// What convert does not take, plan does not take either, with convert's message and status; a
// line break in a name needs --null, as one line would not hold its command.
TEST_F(PlanTest, PlanRejectsOptionsAsConvertDoes) {
    const std::string out = Folder("out");
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"--output"}, {"--start", "1"}}) {
        SCOPED_TRACE(bad.front());
        std::vector<std::string> args = {"--profile", kProfile, "a.mp4"};
        args.insert(args.end(), bad.begin(), bad.end());
        args.insert(args.begin(), "convert");
        const TCliResult convert = Run(args);
        args.front() = "plan";
        const TCliResult plan = Run(args);
        EXPECT_EQ(convert.Status, 2);
        EXPECT_EQ(plan.Status, 2);
        EXPECT_EQ(plan.Err, convert.Err);
        EXPECT_EQ(plan.Out, "");
    }
    const TCliResult jobs = Run({"plan", "--profile", kProfile, "--jobs", "2", "a.mp4"});
    EXPECT_EQ(jobs.Status, 2);
    EXPECT_THAT(jobs.Err, HasSubstr("unknown option \"--jobs\""));
    const TCliResult lines = Run({"plan", "--profile", kProfile, "--output", out, "a\nb.mp4"});
    EXPECT_EQ(lines.Status, 2);
    EXPECT_THAT(lines.Err, HasSubstr("use --null"));
    EXPECT_EQ(lines.Out, "");
    const TCliResult profile = Run({"plan", "--profile", "MP4/No such item", "a.mp4"});
    EXPECT_EQ(profile.Status, 2);
    EXPECT_THAT(profile.Err, HasSubstr("unknown profile"));
}

// Six files of a shared folder: two with the same name from different folders, one sound only,
// one picture only, names with quotes and bytes that are not UTF-8; the output folder already
// holds a file of one final name.
class PlanBatchTest : public PlanTest {
protected:
    void SetUp() override {
        PlanTest::SetUp();
        if (!HaveParallel()) GTEST_SKIP() << "GNU parallel is not installed (Debian: parallel)";
        const std::string a = Folder("in/a"), b = Folder("in/b"), c = Folder("in/c");
        TMediaSpec phone;
        phone.FrameRate = {90000, 2999};
        phone.Width = 176;
        phone.Height = 144;
        phone.Duration = 1.5;
        Make(a + "/clip.mp4", phone);
        TMediaSpec odd = phone;
        odd.Width = 202;
        odd.Height = 138;
        odd.Duration = 1.0;
        Make(b + "/clip.mp4", odd);
        TMediaSpec tone;
        tone.Duration = 1.2;
        Make(c + "/tone.wav", tone);
        TMediaSpec mute = phone;
        mute.Audio = false;
        mute.FrameRate = {30000, 1001};
        Make(c + "/mute.mp4", mute);
        TMediaSpec film = odd;
        film.FrameRate = {24000, 1001}; // AVI's MPEG-4 Part 2 takes no rate of 90000/2999
        Make(c + "/it's a \"take\".avi", film);
        Make(c + "/odd.mkv", phone);
        std::filesystem::rename(c + "/odd.mkv", c + "/odd \xFF\xFE.mkv");
        FInputs.back() = c + "/odd \xFF\xFE.mkv";
    }

    void Make(const std::string& path, const TMediaSpec& spec) {
        MakeMediaFile(path, spec);
        FInputs.push_back(path);
    }

    // The output folder, holding a file named as one output would be.
    std::string OutputFolder(const std::string& name) {
        const std::string out = Folder(name);
        Touch(out + "/tone.mp4");
        return out;
    }

    // Every input has its output, in the order of the inputs' commands (parallel --keep-order),
    // beside the file that was there; each lasts as long as its input.
    void ExpectOutputs(const std::string& out, const std::string& printed) {
        const std::vector<std::string> finals = Split(printed, '\n');
        ASSERT_EQ(finals.size(), FInputs.size()) << printed;
        std::vector<std::string> names = {"tone.mp4"};
        for (std::size_t i = 0; i < finals.size(); ++i) {
            SCOPED_TRACE(FInputs[i]);
            ASSERT_EQ(std::filesystem::path(finals[i]).parent_path().string(), out);
            names.push_back(std::filesystem::path(finals[i]).filename().string());
            EXPECT_NEAR(Seconds(finals[i]), Seconds(FInputs[i]), 0.2);
        }
        EXPECT_THAT(Names(out), UnorderedElementsAreArray(names));
        EXPECT_THAT(names, UnorderedElementsAreArray<std::string>(
                               {"tone.mp4", "clip.mp4", "clip_1.mp4", "tone_1.mp4", "mute.mp4",
                                "it's a \"take\".mp4", "odd \xFF\xFE.mp4"}));
        std::ifstream kept(out + "/tone.mp4");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not media");
    }

    std::vector<std::string> FInputs;
};

// Three at once on this machine, with a file that is not media last: its command exits 1 as
// convert does, and the other six finish.
TEST_F(PlanBatchTest, ThreeAtOnceOnOneMachine) {
    const std::string out = OutputFolder("out"), log = Temp.File("jobs.log");
    Touch(Folder("in/d") + "/broken.mp4");
    std::vector<std::string> files = FInputs;
    files.push_back(Temp.File("in/d/broken.mp4"));
    std::vector<std::string> args = PlanArgs(out, files);
    args.insert(args.begin(), log);
    const TCliResult r = RunShell("log=$1; shift; \"$@\" | parallel --keep-order -j 3 --joblog "
                                  "\"$log\" " +
                                      std::string(kTermSequence),
                                  args);
    EXPECT_EQ(r.Status, 1) << r.Err; // parallel: the number of failed commands
    EXPECT_THAT(r.Err, HasSubstr("broken.mp4"));
    ExpectOutputs(out, r.Out);
    std::ifstream joblog(log);
    int commands = 0;
    for (std::string line; std::getline(joblog, line);) {
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() < 9 || fields[0] == "Seq") continue;
        ++commands;
        EXPECT_EQ(fields[6], fields[8].find("broken.mp4") != std::string::npos ? "1" : "0")
            << fields[8];
    }
    EXPECT_EQ(commands, 7);
}

// This machine as an ssh host of two slots (":" runs without ssh), the plan ended in NUL.
TEST_F(PlanBatchTest, TwoSlotsOfAHost) {
    const std::string out = OutputFolder("out");
    const TCliResult r =
        RunShell("\"$@\" | parallel -0 --keep-order --sshlogin 2/: " + std::string(kTermSequence),
                 PlanArgs(out, FInputs, {"--null"}));
    EXPECT_EQ(r.Status, 0) << r.Err;
    ExpectOutputs(out, r.Out);
}

// parallel stopped while two commands convert: each stops as convert stops, names what it wrote
// or removes it, and leaves no working file; the third never starts.
TEST_F(PlanTest, AStoppedBatchLeavesNoWorkingFile) {
    if (!HaveParallel()) GTEST_SKIP() << "GNU parallel is not installed (Debian: parallel)";
    const std::string in = Folder("in"), out = Folder("out");
    TMediaSpec spec;
    spec.Duration = 20;
    spec.Width = 640;
    spec.Height = 480;
    spec.FrameRate = {90000, 2999};
    MakeMediaFile(in + "/one.mp4", spec);
    std::filesystem::copy_file(in + "/one.mp4", in + "/two.mp4");
    std::filesystem::copy_file(in + "/one.mp4", in + "/three.mp4");
    // Encoded (the inputs fit the item), so that the jobs are still converting when the stop comes.
    const TCliResult plan = Run({"plan", "--profile", kProfile, "--no-copy", "--output", out,
                                 in + "/one.mp4", in + "/two.mp4", in + "/three.mp4"});
    ASSERT_EQ(plan.Status, 0) << plan.Err;
    std::ofstream(Temp.File("plan.txt"), std::ios::binary) << plan.Out;

    // --ungroup: the commands' output is not held back until they end.
    const pid_t parallel =
        StartShell("exec parallel --ungroup -j 2 " + std::string(kTermSequence) + " <\"$1\"",
                   {Temp.File("plan.txt")});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Names(out).size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Names(out).size(), 2u) << "the commands did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(kill(parallel, SIGTERM), 0);
    const TCliResult r = Wait(parallel);
    EXPECT_NE(r.Status, 0);
    EXPECT_THAT(r.Err, HasSubstr("stopped"));
    EXPECT_THAT(r.Err, Not(HasSubstr("three.mp4")));
    for (const std::string& name : Names(out)) {
        EXPECT_FALSE(name.starts_with("~temp")) << name;
        EXPECT_LT(Seconds(out + "/" + name), 19.0) << name;
    }
}

} // namespace
} // namespace lumavid::test

// The files of a task: none held or made between filling and its run (the inputs closed after
// their details were read, no output file), the output file locked while the run writes it.

#include "base/WriterLock.h"
#include "engine/FFmpegVCLTestFixture.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace lumavid::test {
namespace {

namespace fs = std::filesystem;

int OpenDescriptors() {
    const fs::directory_iterator entries("/proc/self/fd");
    return static_cast<int>(std::distance(fs::begin(entries), fs::end(entries)));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FFmpegVCLFiles : public FFmpegVCLTest {
protected:
    static void SetUpTestSuite() {
        FFmpegVCLTest::SetUpTestSuite();
        TMediaSpec phone;
        phone.FrameRate = {90000, 2999};
        phone.Width = 176;
        phone.Height = 144;
        MakeMediaFile(Clips->File("phone.mkv"), phone);
        TMediaSpec tone;
        tone.Video = false;
        tone.Duration = 0.5;
        MakeMediaFile(Clips->File("tone.wav"), tone);
    }

    // A task converting input (starting at startSeconds) into Out/name; its index.
    int AddTaskFrom(const std::string& input, const std::string& name, double startSeconds = 0) {
        TInputOptions in;
        if (startSeconds > 0) in.TimeStart = std::llround(startSeconds * 1e6);
        const int index = VCL->AddTask(input, &in);
        EXPECT_GE(index, 0) << VCL->LastErrMsg();
        if (index >= 0) EXPECT_TRUE(VCL->SetOutputFile(index, Out.File(name))) << VCL->LastErrMsg();
        return index;
    }

    TTaskGates Gates;
};

TEST_F(FFmpegVCLFiles, TasksHoldNoFileUntilTheirRunWhichConvertsThemAsAdded) {
    const int before = OpenDescriptors();
    struct Case {
        std::string input, output;
        double start, seconds;
    };
    const Case cases[] = {{Input(), "clip.mkv", 0, 1.0},
                          {Input(), "second-half.mkv", 0.5, 0.5},
                          {Clips->File("phone.mkv"), "phone.mp4", 0, 1.0},
                          {Clips->File("tone.wav"), "tone.mp3", 0, 0.5}};
    for (const Case& c : cases)
        AddTaskFrom(c.input, c.output, c.start);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(fs::is_empty(Out.Path()));

    VCL->Start(2);
    ASSERT_TRUE(WaitForFinal());
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        const TTerminateInfo info = TerminateOf(i);
        EXPECT_TRUE(info.Finished) << c.output << info.ExceptionMsg;
        const TMediaFacts facts = ReadMediaFacts(Out.File(c.output));
        EXPECT_NEAR(facts.Duration / 1e6, c.seconds, 0.15) << c.output;
    }
    EXPECT_EQ(ReadMediaFacts(Out.File("phone.mp4")).Find(AVMEDIA_TYPE_VIDEO)->Width, 176);
    VCL->ClearTasks();
    EXPECT_EQ(OpenDescriptors(), before);
}

// The details read when the task was added stay with it: the probe describes the open input until
// the output is set.
TEST_F(FFmpegVCLFiles, ProbeDescribesTheInputWhileTheTaskIsFilled) {
    ASSERT_EQ(VCL->AddTask(Input()), 0);
    EXPECT_NE(VCL->Tasks(0)->GetProbe(0)->FileHandle(), nullptr);
    EXPECT_GT(VCL->Tasks(0)->GetProbe(0)->FileStreamInfo().Duration, 0);
    ASSERT_TRUE(VCL->SetOutputFile(0, Out.File("out.mkv"))) << VCL->LastErrMsg();
    EXPECT_EQ(VCL->Tasks(0)->GetProbe(0)->FileHandle(), nullptr);
    // A further filling step opens the inputs again to read them.
    ASSERT_TRUE(VCL->SetOutputFile(0, Out.File("second.mkv"))) << VCL->LastErrMsg();
    EXPECT_EQ(VCL->Tasks(0)->Converter().nb_output_files(), 2);
}

TEST_F(FFmpegVCLFiles, OutputThatCannotBeCreatedIsRefusedWhenSetWithoutCreatingAnything) {
    ASSERT_EQ(VCL->AddTask(Input()), 0);
    const std::string missingFolder = Out.File("missing/out.mkv");
    EXPECT_FALSE(VCL->SetOutputFile(0, missingFolder));
    EXPECT_EQ(VCL->LastErrMsg(), "Could not open '" + missingFolder + "'");
    fs::create_directory(Out.File("folder.mkv"));
    EXPECT_FALSE(VCL->SetOutputFile(0, Out.File("folder.mkv")));
    EXPECT_EQ(VCL->LastErrMsg(), "Could not open '" + Out.File("folder.mkv") + "'");
    EXPECT_EQ(VCL->Tasks(0)->Converter().nb_output_files(), 0);
}

TEST_F(FFmpegVCLFiles, InputRemovedBeforeTheRunFailsItsTaskWithoutAnOutputFile) {
    const std::string input = Out.File("gone.mp4");
    fs::copy_file(Input(), input);
    ASSERT_EQ(AddTaskFrom(input, "out.mkv"), 0);
    fs::remove(input);
    VCL->Start(1);
    ASSERT_TRUE(WaitForFinal());
    const TTerminateInfo info = TerminateOf(0);
    EXPECT_TRUE(info.Exception);
    EXPECT_EQ(info.ExceptionMsg, input + ": no such file or directory");
    EXPECT_FALSE(fs::exists(Out.File("out.mkv")));
}

// The run holds the lock of its output file from its creation until it closes it, so a tidy-up
// of another program (or of this one) leaves the file alone.
TEST_F(FFmpegVCLFiles, OutputFileIsLockedWhileTheRunWritesIt) {
    ASSERT_EQ(AddTaskFrom(Input(), "out.mkv"), 0);
    Gates.Install(VCL->Tasks(0), 0);
    VCL->Start(1);
    ASSERT_TRUE(WaitUntil([&] { return Gates.Entered().count(0) > 0; }));
    EXPECT_TRUE(LockedByWriter(Out.File("out.mkv")));
    Gates.Release(0);
    ASSERT_TRUE(WaitForFinal());
    EXPECT_TRUE(TerminateOf(0).Finished) << TerminateOf(0).ExceptionMsg;
    EXPECT_FALSE(LockedByWriter(Out.File("out.mkv")));
    EXPECT_GT(fs::file_size(Out.File("out.mkv")), 0u);
}

// A file of the same name that another writer holds is neither cut nor removed: the task fails.
TEST_F(FFmpegVCLFiles, OutputFileAnotherWriterHoldsFailsTheTaskAndStaysIntact) {
    const std::string path = Out.File("out.mkv");
    ASSERT_EQ(AddTaskFrom(Input(), "out.mkv"), 0);
    const int other = OpenLockedForWriting(path);
    ASSERT_GE(other, 0) << -other;
    ASSERT_EQ(::write(other, "theirs", 6), 6);
    EXPECT_EQ(OpenLockedForWriting(path), -EWOULDBLOCK);

    VCL->Start(1);
    ASSERT_TRUE(WaitForFinal());
    const TTerminateInfo info = TerminateOf(0);
    EXPECT_TRUE(info.Exception);
    EXPECT_EQ(info.ExceptionMsg, "Could not open '" + path + "': another program is writing it");
    EXPECT_EQ(ReadAll(path), "theirs");
    ::close(other);
    EXPECT_FALSE(LockedByWriter(path));
}

// An output file removed while its task converts fails the task instead of a conversion reported
// as finished that left nothing.
TEST_F(FFmpegVCLFiles, OutputFileRemovedWhileConvertingFailsTheTask) {
    ASSERT_EQ(AddTaskFrom(Input(), "out.mkv"), 0);
    Gates.Install(VCL->Tasks(0), 0);
    VCL->Start(1);
    ASSERT_TRUE(WaitUntil([&] { return Gates.Entered().count(0) > 0; }));
    fs::remove(Out.File("out.mkv"));
    Gates.Release(0);
    ASSERT_TRUE(WaitForFinal());
    const TTerminateInfo info = TerminateOf(0);
    EXPECT_FALSE(info.Finished);
    EXPECT_EQ(info.ExceptionMsg, "'" + Out.File("out.mkv") + "' was removed while converting");
}

} // namespace
} // namespace lumavid::test

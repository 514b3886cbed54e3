// Working files as a person meets them: listed files leave the output folder alone until they
// convert, and a window that starts while the command line converts into the same folder leaves
// that conversion's working file alone.

#include "base/WriterLock.h"
#include "e2e/UserSession.h"

#include <QProcess>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>

namespace lumavid::e2e {
namespace {

namespace fs = std::filesystem;

using WorkingFilesTest = TUserSession;

TEST_F(WorkingFilesTest, AddingTwoHundredFilesMakesNothingInTheOutputFolderAndStartMakesFinals) {
    test::TMediaSpec small;
    small.Duration = 0.5;
    const std::string first = MakeInput("clip000.mp4", small);
    std::vector<std::string> inputs{first};
    for (int i = 1; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "clip%03d.mp4", i);
        inputs.push_back(InputFolder() + "/" + name);
        fs::copy_file(first, inputs.back());
    }
    Window();
    AddFiles(inputs);
    ASSERT_EQ(RowCount(), 200);
    const std::string folder = OutputFolder();
    EXPECT_EQ(Names(folder), std::vector<std::string>{});
    Click("Clear");
    ASSERT_EQ(RowCount(), 0);
    EXPECT_EQ(Names(folder), std::vector<std::string>{});

    // Odd sizes, a phone's rate, one stream only: each converts into its final name alone.
    test::TMediaSpec tone;
    tone.Video = false;
    tone.Duration = 0.6;
    AddFiles({MakeInput("phone.mp4", PhoneClip(0.8)), MakeInput("tone.wav", tone)});
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Names(folder), std::vector<std::string>{});
    ASSERT_TRUE(StartAndWait());
    const std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 2u) << BoxTexts().join(" | ").toStdString();
    for (const std::string& name : names) {
        EXPECT_NE(name.rfind("~temp", 0), 0u) << name;
        EXPECT_GT(test::ReadMediaFacts(folder + "/" + name).Duration, 400000) << name;
    }
}

TEST_F(WorkingFilesTest, WindowStartedWhileTheCommandLineConvertsLeavesItsWorkingFileAlone) {
    test::TMediaSpec clip;
    clip.Duration = 6;
    const std::string input = MakeInput("long clip.mp4", clip);
    const std::string folder = Temp.File("shared output");
    fs::create_directories(folder);
    SetOption("Options", "VideoOPP", folder);

    QProcess cli;
    cli.start(QString(LUMAVID_PROGRAM_DIR "/lumavid-cli"),
              {"convert", "--profile", "MP4/MP4 H.264 640x480", "--output",
               QString::fromStdString(folder), QString::fromStdString(input)});
    ASSERT_TRUE(cli.waitForStarted());
    // Held while it writes its working file (locked: a file created and not yet locked is one
    // left behind), so the window starts in the middle of that.
    std::string working;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& name : Names(folder))
            if (name.rfind("~temp", 0) == 0 && LockedByWriter(folder + "/" + name))
                working = folder + "/" + name;
        return !working.empty() || cli.state() == QProcess::NotRunning;
    }));
    ASSERT_FALSE(working.empty()) << cli.readAllStandardError().toStdString();
    ::kill(pid_t(cli.processId()), SIGSTOP);
    struct stat before {};
    ASSERT_EQ(::stat(working.c_str(), &before), 0);

    Window();
    struct stat after {};
    EXPECT_EQ(::stat(working.c_str(), &after), 0) << "the window removed " << working;
    EXPECT_EQ(after.st_ino, before.st_ino);

    ::kill(pid_t(cli.processId()), SIGCONT);
    ASSERT_TRUE(WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(Names(folder), std::vector<std::string>{"long clip.mp4"});
    EXPECT_NEAR(test::ReadMediaFacts(folder + "/long clip.mp4").Duration / 1e6, 6.0, 0.2);
}

} // namespace
} // namespace lumavid::e2e

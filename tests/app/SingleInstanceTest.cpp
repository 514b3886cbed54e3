// The command-line paths and their hand-over to the running program over the user's socket.

#include "app/settings/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumavid {
namespace {

using ::testing::ElementsAre;

// Turns command-line words into absolute paths, passes them from a second start to the first over
// a socket, and queues them until the list can take them. The first TInstanceServer on a socket
// name gets Serving; a later one gets HandedOver, and its paths come out of the first as a
// PathsReceived signal. Where no socket can be made the answer is Alone. Signals and queued
// requests need a running event loop, so the tests wait with QTest::qWait.
std::vector<std::string> Arguments(std::vector<std::string> args) {
    std::vector<const char*> argv{"lumavid"};
    // The loop takes references because argv keeps pointers into the strings; a copy per round
    // would leave them dangling.
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return ArgumentPaths(int(argv.size()), argv.data());
}

TEST(ArgumentPaths, AreMadeAbsoluteAgainstTheCurrentFolder) {
    const std::string current = std::filesystem::current_path().string();
    // Dot parts and doubled slashes are folded, a trailing slash stays, and the empty word is
    // dropped. A byte that is not valid UTF-8 and a line break pass through unchanged, as file
    // names may hold both.
    EXPECT_THAT(Arguments({"clip.avi", "./a/../b/", "/x//y.mp3", "", "caf\xe9 \n.wav"}),
                ElementsAre(current + "/clip.avi", current + "/b/", "/x/y.mp3",
                            current + "/caf\xe9 \n.wav"));
    EXPECT_TRUE(Arguments({}).empty());
}

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // A name in the test's own temporary folder keeps these tests away from the socket of a
        // program the user has running.
        FName = FDir.path() + "/lumavid.socket";
    }

    // The paths the serving side received, after the event loop has run.
    static std::vector<std::vector<std::string>> Received(TInstanceServer& server, int count) {
        std::vector<std::vector<std::string>> got;
        // The tests connect only after the hand-overs were made, and still get them, because they
        // are signalled once the event loop runs.
        QObject::connect(&server, &TInstanceServer::PathsReceived,
                         [&got](const std::vector<std::string>& paths) { got.push_back(paths); });
        // Waits about two seconds at most (200 times 10 ms) and stops as soon as count lists have
        // come in.
        for (int i = 0; i < 200 && int(got.size()) < count; ++i)
            QTest::qWait(10);
        return got;
    }

    QTemporaryDir FDir;
    QString FName;
};

TEST_F(InstanceTest, SecondStartHandsItsPathsToTheFirst) {
    TInstanceServer first(FName);
    // The first start's own paths are not signalled: "/ignored" is missing from what is received
    // below.
    ASSERT_EQ(first.Start({"/ignored"}), TInstanceServer::Serving);
    const std::vector<std::string> paths{"/v/clip one.avi", "/v/caf\xe9\n.mp3", "/v/folder"};
    EXPECT_EQ(TInstanceServer(FName).Start(paths), TInstanceServer::HandedOver);
    // A start without paths is still handed over and arrives as an empty list of its own.
    EXPECT_EQ(TInstanceServer(FName).Start({}), TInstanceServer::HandedOver);
    EXPECT_THAT(Received(first, 2), ElementsAre(paths, std::vector<std::string>{}));
    // Only the user may connect.
    struct stat info {};
    ASSERT_EQ(stat(FName.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask covers the rights of group and others: a mode of 0600 gives 0, while 0644 would
    // give 044.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(InstanceTest, SocketLeftByACrashedProgramDoesNotBlockTheNextStart) {
    // A bound socket whose process went away without removing it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = FName.toLocal8Bit();
    // The structure was zeroed, so the copied path is ended by a NUL as long as it is shorter than
    // sun_path.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor leaves the socket's file behind, with nobody listening on it. The
    // next start has to notice this and take over the name.
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(FName));

    TInstanceServer next(FName);
    ASSERT_EQ(next.Start({"/a.avi"}), TInstanceServer::Serving);
    EXPECT_EQ(TInstanceServer(FName).Start({"/b.avi"}), TInstanceServer::HandedOver);
    EXPECT_THAT(Received(next, 1), ElementsAre(std::vector<std::string>{"/b.avi"}));
}

TEST_F(InstanceTest, WithoutARuntimeFolderTheProgramRunsAlone) {
    EXPECT_EQ(TInstanceServer(QString()).Start({"/a.avi"}), TInstanceServer::Alone);
    // The socket cannot be created in a folder that does not exist, which counts the same as
    // having no name.
    EXPECT_EQ(TInstanceServer(FDir.path() + "/missing/lumavid.socket").Start({}),
              TInstanceServer::Alone);
}

TEST(OpenQueue, HoldsRequestsUntilTheListCanTakeThemAndKeepsTheirOrder) {
    bool ready = false;
    std::vector<std::vector<std::string>> added;
    TOpenQueue queue([&ready] { return ready; },
                     [&added](const std::vector<std::string>& paths) { added.push_back(paths); });
    queue.Push({"/a"});
    queue.Push({"/b", "/c"});
    // Gives the queue time to act, so an empty result shows that it held the requests back.
    QTest::qWait(300);
    EXPECT_TRUE(added.empty());
    // Nothing tells the queue of the change; it has to ask the first function again by itself.
    ready = true;
    for (int i = 0; i < 100 && added.size() < 2; ++i)
        QTest::qWait(10);
    EXPECT_THAT(added,
                ElementsAre(std::vector<std::string>{"/a"}, std::vector<std::string>{"/b", "/c"}));
}

// The real program: a second start with a file hands it over and ends at once, leaving the first
// one running.
TEST(InstanceProgram, SecondProgramHandsOverAndEnds) {
    const QString program = QStringLiteral(LUMAVID_PROGRAM_DIR "/lumavid");
    if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "the program is not built";
    const QString socket = InstanceSocketName();
    ASSERT_FALSE(socket.isEmpty());
    QProcess first;
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    // The socket's file shows that the first program is serving. Without this wait, of up to ten
    // seconds, the second could start first and stay open.
    for (int i = 0; i < 500 && !QFileInfo::exists(socket); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(QFileInfo::exists(socket));

    QProcess second;
    second.start(program, {"missing-file.avi"});
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    // The first program would run on until its user closed it, so it is killed, then waited for
    // before its QProcess is destroyed.
    first.kill();
    first.waitForFinished();
}

} // namespace
} // namespace lumavid

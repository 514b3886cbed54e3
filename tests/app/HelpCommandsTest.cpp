// The Help menu's commands and the update check, against an HTTP server of the test's own on
// 127.0.0.1. No test reaches any other address.

#include "app/settings/HelpCommands.h"

#include "ProgramFolder.h"
#include "app/settings/Welcome.h"
#include "app/ui/Messages.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"
#include "core/settings/UpdateInfo.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

// Answers GET requests by the first path segment: /newer, /same, /garbage, /huge (1 MB of
// digits), /missing (a 404 whose body is a newer number), /never (reads and never answers).
class TTestHttpServer : public QTcpServer {
public:
    TTestHttpServer() {
        // No port is given, so the system picks a free one; Address reads it back, and test runs
        // side by side do not collide.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Serve(socket); });
                // A socket's address may come back for a later connection.
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    FRequests.erase(socket);
                    // The socket is the sender of the signal being handled, so it may not be
                    // deleted on the spot; deleteLater waits for the event loop.
                    socket->deleteLater();
                });
            }
        });
    }

    QString Address(const char* kind) const {
        return QString("http://127.0.0.1:%1/%2").arg(serverPort()).arg(kind);
    }
    // The requested paths in order of arrival, including those that get no answer, so tests can
    // count requests as well as check them.
    QList<QByteArray> Paths;

private:
    void Serve(QTcpSocket* socket) {
        QByteArray& request = FRequests[socket];
        request += socket->readAll();
        // A request may arrive in several pieces. They are gathered per socket, and nothing is
        // answered until the blank line that ends the headers is there.
        if (!request.contains("\r\n\r\n")) return;
        const QByteArray path = request.split(' ').value(1);
        Paths.push_back(path);
        // From "GET /newer/update/Lumavid.ini HTTP/1.1" the path is the second word, and its
        // second part is "newer", since the part before the leading slash is empty. value(1) gives
        // an empty result on a malformed request instead of failing.
        const QByteArray kind = path.split('/').value(1);
        // The connection stays open without an answer, so it is the client's own timeout that has
        // to end the check.
        if (kind == "never") return;
        QByteArray status = "200 OK";
        QByteArray body;
        // The line end after the number is part of the test: the answer must still be read as a
        // version.
        if (kind == "newer") body = "20991231\r\n";
        if (kind == "same") body = QByteArray::number(ProgramVersionNumber);
        if (kind == "garbage") body = "<html>Lumavid 2.0</html>";
        if (kind == "huge") body = QByteArray(1 << 20, '9');
        // A client that read the body without looking at the status would announce a new version
        // here.
        if (kind == "missing") status = "404 Not Found", body = "20991231";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes after the pending data is written, so the large answer is not cut off.
        socket->disconnectFromHost();
    }

    std::map<QTcpSocket*, QByteArray> FRequests;
};

// Runs the commands with a temporary folder as the program's folder and with an opener that notes
// addresses in FOpened instead of starting a browser. FDesktopCanOpen is what that opener returns.
// Tests choose the server's answer through the UpdateServer option, which Check writes before
// starting a check.
class HelpCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid());
        ASSERT_TRUE(FServer.isListening());
        SetAppPath(FProgram.path().toStdString());
        EnsureOptionsFile();
        // The tests compare the English wording. The file comes from the source tree, as the
        // temporary program folder has no languages of its own.
        LoadLanguageFile(LUMAVID_SOURCE_DIR "/data/Languages/En.lang");
    }

    // The opener refers to the fixture, so the commands must not outlive it. Tests that use the
    // server's "never" answer pass 700 ms, which ends the check well inside the 10 seconds that
    // Check waits.
    std::unique_ptr<THelpCommands> Commands(int timeoutMs = 5000) {
        return std::make_unique<THelpCommands>(
            &FWindow,
            [this](const QUrl& address) {
                FOpened.push_back(address);
                return FDesktopCanOpen;
            },
            timeoutMs);
    }

    // Runs one check against the server's kind of answer and waits for its end.
    void Check(THelpCommands& commands, const char* kind, bool byUser) {
        WriteOptionString("UpdateServer", FServer.Address(kind).toStdString());
        QSignalSpy done(&commands, &THelpCommands::CheckDone);
        // AutomaticCheckDue is called directly, which spares the test the ten seconds of the
        // timer.
        byUser ? commands.CheckForUpdates() : commands.AutomaticCheckDue();
        // QSignalSpy::wait looks for a new signal, so CheckDone has to come from the event loop
        // after the call above has returned; one sent during the call would be missed and the wait
        // would run out.
        ASSERT_TRUE(done.wait(10000)) << kind;
    }

    test::TTestHome FHome;
    QTemporaryDir FProgram;
    TTestHttpServer FServer;
    QWidget FWindow;
    std::vector<QUrl> FOpened;
    bool FDesktopCanOpen = true;
};

TEST_F(HelpCommandsTest, HelpContentOpensTheDocumentBesideTheProgram) {
    auto commands = Commands();
    TMessageRecorder messages;
    commands->OpenHelpContent();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Kind, TMessageKind::Error);
    EXPECT_EQ(messages.Messages()[0].Caption, "Error");
    EXPECT_EQ(messages.Messages()[0].Text,
              " Cannot find the help content, try reinstalling the software. ");
    EXPECT_TRUE(FOpened.empty());

    // The first half ran with no help file in the folder; with the file there, the same commands
    // object finds it, so the lookup is made at each call.
    ASSERT_TRUE(QFile::copy(LUMAVID_SOURCE_DIR "/data/Help.html", FProgram.path() + "/Help.html"));
    commands->OpenHelpContent();
    ASSERT_EQ(FOpened.size(), 1u);
    EXPECT_EQ(FOpened[0], QUrl::fromLocalFile(FProgram.path() + "/Help.html"));
    EXPECT_EQ(messages.Messages().size(), 1u);
}

// A desktop without a program for the document or the page: the user is told what could not be
// opened instead of nothing happening.
TEST_F(HelpCommandsTest, ADesktopThatCannotOpenTheHelpSaysWhichFile) {
    ASSERT_TRUE(QFile::copy(LUMAVID_SOURCE_DIR "/data/Help.html", FProgram.path() + "/Help.html"));
    // The opener reads this flag when it is called, and it notes the address before returning
    // false, so FOpened also holds the failed attempts.
    FDesktopCanOpen = false;
    auto commands = Commands();
    TMessageRecorder messages;
    commands->OpenHelpContent();
    commands->OpenSupportPage();
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].Kind, TMessageKind::Warning);
    EXPECT_EQ(messages.Messages()[0].Text,
              FProgram.path() +
                  "/Help.html could not be opened: the desktop has no program to show it.");
    EXPECT_TRUE(messages.Messages()[1].Text.startsWith(FOpened[1].toString() + " could not"));
}

TEST_F(HelpCommandsTest, TheBuildLaysTheHelpBesideTheProgram) {
    // This looks in the build's program folder and not in the fixture's temporary one.
    QFile help(LUMAVID_PROGRAM_DIR "/Help.html");
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QByteArray text = help.readAll();
    for (const char* topic : {"lumavid-cli", "Options", "Running Mode", "Troubleshooting",
                              "Output settings", "Merging", "Check for updates"})
        EXPECT_TRUE(text.contains(topic)) << topic;
}

TEST_F(HelpCommandsTest, WebPagesAndAbout) {
    auto commands = Commands();
    commands->OpenProductPage();
    commands->OpenSupportPage();
    ASSERT_EQ(FOpened.size(), 2u);
    EXPECT_EQ(FOpened[0].toString().toStdString(), ProductPageAddress);
    EXPECT_EQ(FOpened[1].toString().toStdString(), SupportPageAddress);

    // A QPointer turns null when its object is deleted, which is how the test can tell that the
    // window is gone.
    QPointer<TfrmWelcome> about = commands->ShowAbout();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->isModal());
    EXPECT_FALSE(about->TimerActive());
    about->close();
    // Outside a running event loop processEvents leaves deferred deletions waiting, so they are
    // asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(about) << "the About window frees itself";
}

TEST_F(HelpCommandsTest, NewerVersionAsksToDownloadAndThenEndsTheProgram) {
    // Both answers request the end of the program; they differ in whether the download page is
    // opened. FOpened belongs to the fixture and is cleared for the second round.
    for (bool answer : {true, false}) {
        auto commands = Commands();
        QSignalSpy terminate(commands.get(), &THelpCommands::TerminateRequested);
        TMessageRecorder messages(answer);
        FOpened.clear();
        Check(*commands, "newer", false);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].Kind, TMessageKind::Confirmation);
        EXPECT_EQ(messages.Messages()[0].Caption, "Lumavid - Update");
        EXPECT_EQ(messages.Messages()[0].Text,
                  "A new version of Lumavid is available. Would you like to download it now? ");
        EXPECT_EQ(terminate.count(), 1);
        if (answer) {
            ASSERT_EQ(FOpened.size(), 1u);
            // The download address is built on the configured server: an option ending in "/newer"
            // gives "/newer/download.php?aid=0".
            EXPECT_EQ(FOpened[0].toString(), FServer.Address("newer") + "/download.php?aid=0");
        } else {
            EXPECT_TRUE(FOpened.empty());
        }
    }
    EXPECT_EQ(FServer.Paths.value(0), "/newer/update/Lumavid.ini");
}

// Every answer that is not a newer version, asked by the user and automatically.
TEST_F(HelpCommandsTest, OtherAnswersAreToldOnlyToTheUser) {
    auto commands = Commands(700);
    const QString network = "Network connection error: the computer may not be connected to the "
                            "Internet,\n\n or the server may be busy. Please try again later.";
    const struct {
        const char* Kind;
        TMessageKind Told;
        QString Text;
    } cases[] = {
        {"same", TMessageKind::Information, "Your current software is the latest version. "},
        {"garbage", TMessageKind::Error, network},
        {"huge", TMessageKind::Error, network},
        {"missing", TMessageKind::Error, network},
        {"never", TMessageKind::Error, network},
    };
    QSignalSpy terminate(commands.get(), &THelpCommands::TerminateRequested);
    for (const auto& c : cases) {
        // One recorder serves both checks of a case: it must be empty after the automatic one, so
        // the single message found later belongs to the user's.
        TMessageRecorder messages;
        Check(*commands, c.Kind, false);
        EXPECT_TRUE(messages.Messages().empty()) << c.Kind;
        Check(*commands, c.Kind, true);
        ASSERT_EQ(messages.Messages().size(), 1u) << c.Kind;
        EXPECT_EQ(messages.Messages()[0].Kind, c.Told) << c.Kind;
        EXPECT_EQ(messages.Messages()[0].Caption, "Lumavid - Update");
        EXPECT_EQ(messages.Messages()[0].Text, c.Text) << c.Kind;
    }
    EXPECT_EQ(terminate.count(), 0);
    EXPECT_TRUE(FOpened.empty());
}

TEST_F(HelpCommandsTest, TheAutomaticCheckRunsOnceAndAUserRequestMeanwhileIsAnswered) {
    auto commands = Commands(700);
    EXPECT_EQ(commands->AutomaticCheckTimer.interval(), 10000);
    commands->StartAutomaticCheck();
    EXPECT_TRUE(commands->AutomaticCheckTimer.isActive());

    TMessageRecorder messages;
    WriteOptionString("UpdateServer", FServer.Address("never").toStdString());
    QSignalSpy done(commands.get(), &THelpCommands::CheckDone);
    commands->AutomaticCheckDue();
    EXPECT_FALSE(commands->AutomaticCheckTimer.isActive()) << "a check switches the timer off";
    // Joins the check under way instead of starting another: the server sees one request and
    // CheckDone comes once, but the outcome is now shown, as the user asked for it.
    commands->CheckForUpdates(); // while the automatic check waits
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Kind, TMessageKind::Error);
    EXPECT_EQ(FServer.Paths.size(), 1);
}

TEST_F(HelpCommandsTest, AServerAddressThatIsNotHttpIsANetworkError) {
    auto commands = Commands();
    TMessageRecorder messages;
    for (const char* server : {"file:///etc", "not an address"}) {
        WriteOptionString("UpdateServer", server);
        QSignalSpy done(commands.get(), &THelpCommands::CheckDone);
        commands->CheckForUpdates();
        // Even an address that fails at once is not reported inside the call; a caller can rely on
        // CheckDone coming later, and the wait below needs that.
        EXPECT_TRUE(done.isEmpty()) << "reported from the event loop";
        ASSERT_TRUE(done.wait(5000)) << server;
    }
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[1].Kind, TMessageKind::Error);
}

} // namespace
} // namespace lumavid

// The application-wide pieces of the desktop program: exception handling, message boxes, the
// main-thread dispatcher and the power actions.

#include "app/run/PowerActions.h"
#include "app/settings/Welcome.h"
#include "app/ui/Messages.h"
#include "app/ui/QtMainThread.h"
#include "app/window/Application.h"
#include "engine/runtime/FFmpegException.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace lumavid {
namespace {

using ::testing::Return;

// Checks how exceptions are worded and shown, how a worker's calls reach the UI thread, how power
// actions are chosen and carried out, and how the welcome window closes. Much of this rests on
// process-wide hooks: the exception handler of the application object and the installed power
// actions. A test that sets one of these takes it off again at its end, so the next test starts
// without it. What the program would tell the user is read back from a TMessageRecorder.
TEST(ExceptionMessageTextTest, AppendsAFullStopOnlyAfterCharactersAboveIt) {
    // The last character decides, by its character code against that of the full stop (46). 'e'
    // (101) and '7' (55) lie above it and get a stop; '!' (33), ')' (41), the blank (32) and the
    // stop itself do not. An empty text stays empty.
    const struct {
        const char* Message;
        const char* Shown;
    } cases[] = {
        {"Cannot open file", "Cannot open file."},
        {"Cannot open file!", "Cannot open file!"},
        {"bad value (42)", "bad value (42)"},
        {"ends with a stop.", "ends with a stop."},
        {"ends with a digit 7", "ends with a digit 7."},
        {"ends with a blank ", "ends with a blank "},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExceptionMessageText(c.Message), QString(c.Shown)) << c.Message;
}

// An object whose event handler throws, as a slot or handler of the program might.
class TThrowingObject : public QObject {
public:
    // Must be set before an event arrives, since rethrowing a null exception_ptr is undefined.
    std::exception_ptr Error;

protected:
    // Rethrowing keeps the type of the stored exception, so this one class serves for
    // FFmpegException, std::runtime_error and a plain int.
    bool event(QEvent*) override { std::rethrow_exception(Error); }
};

class ApplicationExceptionTest : public ::testing::Test {
protected:
    // The title is set here because the tests expect it as the caption of the message.
    void SetUp() override {
        SetApplicationTitle("Lumavid");
        TLumavidApplication::Instance()->SetOnException(ApplicationException);
    }
    // The application object outlives the fixture, so the handler is cleared for the tests that
    // follow.
    void TearDown() override { TLumavidApplication::Instance()->SetOnException({}); }

    // Delivers an event to an object whose handler throws error; the program must go on.
    void DeliverThrowing(std::exception_ptr error) {
        TThrowingObject target;
        target.Error = error;
        QEvent event(QEvent::User);
        // sendEvent calls the handler directly, so the message has been recorded by the time it
        // returns, and the target may live on the stack. An exception that got past the
        // application object would end up here and fail the test; a caught one makes the event
        // count as not handled.
        EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
    }

    TMessageRecorder FMessages;
};

TEST_F(ApplicationExceptionTest, EngineErrorsAreWarningsOtherErrorsAreErrors) {
    DeliverThrowing(std::make_exception_ptr(FFmpegException("Codec not found")));
    DeliverThrowing(std::make_exception_ptr(std::runtime_error("Disk full!")));
    // An int is no std::exception and carries no text, so only the kind of its message is checked
    // below.
    DeliverThrowing(std::make_exception_ptr(42));

    // An ASSERT, because the lines below index the list and must not run when it is shorter.
    ASSERT_EQ(FMessages.Messages().size(), 3u);
    const TMessageRecord& engine = FMessages.Messages()[0];
    EXPECT_EQ(engine.Kind, TMessageKind::Warning);
    EXPECT_EQ(engine.Caption, "Lumavid");
    EXPECT_EQ(engine.Text, "Codec not found.");
    EXPECT_EQ(FMessages.Messages()[1].Kind, TMessageKind::Error);
    // The text ends in '!', so no full stop is added, unlike the engine's text above, which ends
    // in a letter.
    EXPECT_EQ(FMessages.Messages()[1].Text, "Disk full!");
    EXPECT_EQ(FMessages.Messages()[2].Kind, TMessageKind::Error);
}

TEST(QtMainThreadTest, WorkerHandOversRunOnTheUiThreadAndWaitForIt) {
    TMainThreadDispatcherInstallation installation;
    ASSERT_TRUE(IsMainThread());

    // Atomic because the loop below reads it while the worker runs. The plain variables are read
    // here only after join, which orders the worker's writes before the checks.
    std::atomic<bool> done = false;
    bool ranOnUiThread = false;
    bool workerSawMainThread = true;
    int order = 0;
    int orderSeenByWorker = -1;
    std::thread worker([&] {
        workerSawMainThread = IsMainThread();
        RunInMainThread([&] {
            ranOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            order = 1;
        });
        orderSeenByWorker = order; // the call has finished when RunInMainThread returns
        // The exception does not come back to the worker. If it did, it would leave the thread
        // function and end the process, and done would never be set.
        RunInMainThread([] { throw std::runtime_error("kept on the UI thread"); });
        done = true;
    });
    // The recorder and the handler can be put in place after the worker has started, because its
    // calls run only when this thread processes messages in the loop below.
    TMessageRecorder messages;
    TLumavidApplication::Instance()->SetOnException(ApplicationException);
    // This thread has to keep processing messages: the worker blocks until its calls have run
    // here, so joining straight away would leave both waiting for each other.
    while (!done)
        ProcessPendingMessages();
    worker.join();
    TLumavidApplication::Instance()->SetOnException({});

    EXPECT_FALSE(workerSawMainThread);
    EXPECT_TRUE(ranOnUiThread);
    EXPECT_EQ(orderSeenByWorker, 1);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Text, "kept on the UI thread.");
}

TEST(QtMainThreadTest, OnTheUiThreadTheCallRunsAtOnce) {
    TMainThreadDispatcherInstallation installation;
    bool ran = false;
    // No messages are processed after this call, so one that was merely queued would leave ran
    // false.
    RunInMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

class TFakePowerActions : public TPowerActions {
public:
    // An empty result means the action is allowed. Any other text names the step that failed.
    MOCK_METHOD(QString, Authorize, (TPowerAction), (override));
    MOCK_METHOD(bool, Perform, (TPowerAction), (override));
};

// Puts a mock in place of the system's power actions, so no test can switch off the machine. The
// mock is strict: a call without an expectation fails the test.
class ShutdownSystemTest : public ::testing::Test {
protected:
    void SetUp() override { InstallPowerActions(&FActions); }
    // The mock is a member of the fixture, so its pointer is withdrawn before the fixture is
    // destroyed.
    void TearDown() override { InstallPowerActions(nullptr); }

    ::testing::StrictMock<TFakePowerActions> FActions;
    TMessageRecorder FMessages;
};

TEST_F(ShutdownSystemTest, ModesMapToTheSystemsActions) {
    // Several modes share an action: 0 and 1 log off, 3 and 4 power off, and 9 ends up at
    // Hibernate just as 6 does.
    const struct {
        int Mode;
        TPowerAction Action;
    } cases[] = {
        {0, TPowerAction::LogOff},    {1, TPowerAction::LogOff},    {2, TPowerAction::Reboot},
        {3, TPowerAction::PowerOff},  {4, TPowerAction::PowerOff},  {5, TPowerAction::Suspend},
        {6, TPowerAction::Hibernate}, {9, TPowerAction::Hibernate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PowerActionOfMode(c.Mode), c.Action) << c.Mode;
}

TEST_F(ShutdownSystemTest, PerformsTheActionOnceAuthorized) {
    EXPECT_CALL(FActions, Authorize(TPowerAction::Suspend)).WillOnce(Return(QString()));
    EXPECT_CALL(FActions, Perform(TPowerAction::Suspend)).WillOnce(Return(true));
    EXPECT_EQ(ShutdownSystem(5), 1);

    // These expectations name another action, so they stand beside the ones for Suspend without
    // replacing them.
    EXPECT_CALL(FActions, Authorize(TPowerAction::Hibernate)).WillOnce(Return(QString()));
    EXPECT_CALL(FActions, Perform(TPowerAction::Hibernate)).WillOnce(Return(false));
    // An action that was allowed but failed gives 0 and no message; only a refusal is reported.
    EXPECT_EQ(ShutdownSystem(6), 0);
    EXPECT_TRUE(FMessages.Messages().empty());
}

TEST_F(ShutdownSystemTest, ARefusalIsReportedWithTheFailedStepAndNothingIsDone) {
    EXPECT_CALL(FActions, Authorize(TPowerAction::PowerOff))
        .WillOnce(Return(QString("CanPowerOff() Failed")));
    // Perform has no expectation here, so the strict mock would fail the test if a refused action
    // were still carried out.
    EXPECT_EQ(ShutdownSystem(4), -1);

    ASSERT_EQ(FMessages.Messages().size(), 1u);
    const TMessageRecord& message = FMessages.Messages()[0];
    // The text is fixed, while the caption carries whatever Authorize returned.
    EXPECT_EQ(message.Text, QString::fromUtf8("退出错误："));
    EXPECT_EQ(message.Caption, "CanPowerOff() Failed");
    EXPECT_TRUE(message.TopMost);
}

// As a splash the window closes by its timer only; as the About box (timer off) a click closes it.
TEST(WelcomeTest, AClickClosesTheWindowOnlyWhenItsTimerIsOff) {
    for (bool closeByTimer : {true, false}) {
        // Created with new because closing the window deletes it; on the stack it would be
        // destroyed twice.
        auto* window = new TfrmWelcome(closeByTimer);
        window->show();
        EXPECT_EQ(window->size(), QSize(469, 250));
        EXPECT_EQ(window->TimerActive(), closeByTimer);
        // The point lies well inside the 469 by 250 window. With the timer on the click must
        // change nothing, so the window is still visible afterwards.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100, 100));
        EXPECT_EQ(window->isVisible(), closeByTimer);
        window->close(); // deletes it
    }
}

TEST(GetOSVersionTextTest, NamesTheSystemItsVersionAndBuild) {
    const QString text = GetOSVersionText();
    // Only the frame of the text is checked, since the name, version and build differ from machine
    // to machine.
    EXPECT_TRUE(text.contains(" Version ")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n (Build ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(")")) << text.toStdString();
}

} // namespace
} // namespace lumavid

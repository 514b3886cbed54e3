// The conversion driver against a fake engine: rows, controls, stops, the report, the reload and
// the after-done action, with the events raised by the test in the engine's order.

#include "app/run/ConversionDriver.h"

#include "app/list/FilesModel.h"
#include "app/run/AfterDone.h"
#include "app/run/ConversionEngine.h"
#include "app/run/FinishedFrm.h"
#include "app/run/SessionServices.h"
#include "app/ui/Messages.h"
#include "app/window/MainControls.h"
#include "app/window/MainMenus.h"
#include "app/window/WindowStatus.h"
#include "core/list/JobList.h"
#include "support/FakeJobs.h"
#include "support/MediaFixtures.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;
using test::TFakeSource;

// The task list of the fake engine: every input is 120 s; each task writes its working file when
// it is given its output.
class TFakeTasks : public TJobEngine {
public:
    // Follows the list through OpenTask, RemoveTask and ClearTasks, so that TaskCount answers with
    // the number of tasks now open.
    int Count = 0;
    // Accepts whatever name it is given without touching the disk, so the inputs need no real
    // media content. Duration is in microseconds: 120'000'000 is 120 s.
    std::optional<TInputFacts> OpenTask(int, const TInputOptions& input, std::string&) override {
        ++Count;
        TInputFacts facts;
        facts.FileName = input.FileName;
        facts.Duration = 120'000'000;
        return facts;
    }
    // The file is real because the tests later look on disk for outputs that were renamed, kept or
    // removed.
    bool SetTaskOutput(int, const TJob& job, std::string&) override {
        std::ofstream(job.OutputOptions.FileName) << "converted";
        return true;
    }
    void RemoveTask(int) override { --Count; }
    void ExchangeTasks(int, int) override {}
    void ClearTasks() override { Count = 0; }
    int TaskCount() const override { return Count; }
};

// Records the driver's calls; the test raises the events.
class TFakeConversion : public TConversionEngine {
public:
    TConversionHandlers Handlers;
    std::vector<std::string> Calls;
    // Tests overwrite this before a stop to say which tasks had already got their turn. It needs
    // an entry for each task the driver may ask about, since TaskStarted reads it with at(), which
    // throws past the end.
    std::vector<bool> Started; // per task, what TaskStarted answers
    int Threads = 0, Priority = -1;

    // Progress and End call through these handlers, so they must be set first. One test raises
    // events before Start, which relies on the driver having registered them when it was
    // constructed.
    void SetHandlers(TConversionHandlers handlers) override { Handlers = std::move(handlers); }
    // Only records the call. No event follows by itself, so a run stays where it is until the test
    // calls Progress or End.
    void Start(int threadCount, int priority) override {
        Calls.push_back("Start");
        Threads = threadCount;
        Priority = priority;
    }
    void Pause() override { Calls.push_back("Pause"); }
    void Resume() override { Calls.push_back("Resume"); }
    void StopAll() override { Calls.push_back("StopAll"); }
    void StopTask(int index) override { Calls.push_back("StopTask " + std::to_string(index)); }
    bool TaskStarted(int index) const override { return Started.at(std::size_t(index)); }

    // Raises one progress event. The durations are in microseconds and the size in bytes; a total
    // of -1 stands for an input whose length is unknown.
    void Progress(int task, std::int64_t current, std::int64_t total, std::int64_t size) {
        TProgressInfo info;
        info.TaskIndex = task;
        info.CurrentDuration = current;
        info.TotalDuration = total;
        info.CurrentSize = size;
        Handlers.OnProgress(info);
    }
    // Raises the end of one task, or of the whole run when task is -1. A non-empty error text is
    // what marks a failure; finished false with no error is how a stopped task ends.
    void End(int task, bool finished, const std::string& error = {}, long long decodeErrors = 0) {
        Handlers.OnTerminate({task, finished, !error.empty(), error, decodeErrors});
    }
};

class TFakeActions : public TAfterDoneActions {
public:
    std::vector<QString> Calls;
    void OpenFolder(const QString& folder) override { Calls.push_back("open " + folder); }
    void CloseWindow() override { Calls.push_back("close"); }
    int ShutdownSystem(int mode) override {
        Calls.push_back("power " + QString::number(mode));
        return 1;
    }
};

class TFakeSession : public TSessionServices {
public:
    // Holding is the present state and Holds counts the requests, so a hold that was already
    // released can still be told from one never made.
    bool Holding = false;
    int Holds = 0;
    std::vector<QString> Notes;
    void HoldSleep() override {
        Holding = true;
        ++Holds;
    }
    void ReleaseSleep() override { Holding = false; }
    void Notify(const QString&, const QString& body) override { Notes.push_back(body); }
};

// One second in the microseconds that the progress events use.
constexpr std::int64_t kSecond = 1'000'000;

class ConversionDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The same folder goes to the edit box and to the list: the after-done action is checked
        // against the box's text, while the jobs take their output folder from the list.
        Controls.edOutPath->setText(QString::fromStdString(Out.Path().string()));
        Controls.FilesModel->SetJobList(&List);
        List.SetOutputFolder(Out.Path().string());
        Settings.ThreadCount = 3;
        // Mode 1 opens the output folder, so a run that reaches its action leaves one "open" entry
        // in Actions.
        Settings.AfterConversionDoneMode = 1;
        for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
            std::string error;
            ASSERT_EQ(List.AddFilesToList(In.File(name), 0, 0, error), TAddOutcome::Added);
        }
        // By default all three tasks count as started; tests about waiting tasks replace this.
        Engine.Started.assign(3, true);
        // Keeps the report's entries in place of showing a window. Reported stays empty when no
        // report is raised, which is how tests check that there was none.
        Driver.SetReportShower([this](TfrmFinished& report) { Reported = report.Entries(); });
    }
    // Members are destroyed in reverse order, so List goes before Controls. Detaching it here
    // keeps the model from holding a pointer to a list that no longer exists.
    void TearDown() override { Controls.FilesModel->SetJobList(nullptr); }

    std::string Row(int i, TSubItem item) const { return List.Row(i).SubItems[item]; }
    // The reload 500 ms after the run and, unless the user stopped all, the report and the
    // action 100 ms and 1000 ms after it.
    void FinishTimers() {
        // The 2000 ms is an upper limit; the wait ends as soon as the driver is idle. A failed
        // ASSERT here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return Driver.State() == TDriverState::Idle; }, 2000));
        // Outlasts the 1000 ms action by 100 ms. Tests that expect no report or action need the
        // full wait too, or they would pass merely by looking too early.
        QTest::qWait(1100);
    }
    // Clears first so that exactly the given row is selected, whatever an earlier step had
    // selected.
    void SelectRow(int row) {
        Controls.lvFiles->clearSelection();
        Controls.lvFiles->selectRow(row);
    }

    // The order of these members matters: each is built from ones above it, and Driver comes after
    // everything passed to its constructor.
    test::TTempFolder In, Out;
    QMainWindow Window;
    // Owned by Window through Qt's parent link, so nothing deletes it here.
    QWidget* Central = new QWidget(&Window);
    TMainControls Controls{Central};
    TMainMenus Menus{Window.menuBar(), &Window};
    TWindowStatus Status{Controls, Menus};
    TFakeSource Source;
    TFakeTasks Tasks;
    TJobList List{Source, Tasks};
    TFakeConversion Engine;
    TFakeActions Actions;
    TFakeSession Session;
    TDriverSettings Settings;
    TMessageRecorder Messages;
    // Settings are handed over as a function that returns a copy, so the values SetUp assigns
    // after the driver is constructed still reach it.
    TConversionDriver Driver{
        &Window, Status, List, Engine, Actions, Session, [this] { return Settings; }};
    QStringList Reported;
};

TEST_F(ConversionDriverTest, ARunShowsProgressInTheRowsAndLocksTheList) {
    Window.setWindowTitle("Lumavid");
    Driver.Start();

    EXPECT_EQ(Driver.State(), TDriverState::Converting);
    EXPECT_EQ(Engine.Calls, std::vector<std::string>{"Start"});
    EXPECT_EQ(Engine.Threads, 3);
    EXPECT_TRUE(Session.Holding);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Row(i, siProgress), "0");
    EXPECT_FALSE(Controls.btnStart->isEnabled());
    EXPECT_FALSE(Controls.btnAdd->isEnabled());
    EXPECT_FALSE(Controls.btnClear->isEnabled());
    EXPECT_TRUE(Controls.btnStop->isEnabled());
    EXPECT_TRUE(Controls.btnPause->isEnabled());
    EXPECT_FALSE(Controls.btnResume->isEnabled());
    EXPECT_FALSE(Menus.menuStopSelected->isEnabled()); // nothing selected
    SelectRow(1);
    EXPECT_TRUE(Menus.menuStopSelected->isEnabled());

    // Nine identical events: the position stays at 90 of 120 s, which gives 75 %, while the row's
    // counter rises by one for each event.
    for (int n = 0; n < 9; ++n)
        Engine.Progress(0, 90 * kSecond, 120 * kSecond, 3 * 1024 * 1024);
    EXPECT_EQ(Row(0, siProgress), "75");
    // Elapsed and remaining time. The figures fit one event per second: 9 s spent on 90 s of media
    // leaves 30 s of media, and 9 * 30 / 90 = 3 s.
    EXPECT_EQ(Row(0, siTime), "00:09/00:03");
    // The number is formatted with the default locale, so the check also holds where the decimal
    // separator is a comma.
    EXPECT_EQ(Row(0, siOutSize), QLocale().toString(3.0, 'f', 2).toStdString() + "MB");
    EXPECT_EQ(Row(0, siCounter), "9");
    EXPECT_EQ(Window.windowTitle(), "25% - Lumavid"); // 75 % of one job in three

    Engine.Progress(1, 5 * kSecond, -1, 0); // no total duration
    EXPECT_EQ(Row(1, siProgress), "---");

    // A finished job shows 100 even though its last event said 75, and its counter goes back to 0.
    Engine.End(0, true);
    EXPECT_EQ(Row(0, siProgress), "100");
    EXPECT_EQ(Row(0, siCounter), "0");
    // One job at 100 and two that add nothing, the one of unknown length included: 100 / 3,
    // rounded down to 33.
    EXPECT_EQ(Driver.OverallPercent(), 33);
}

TEST_F(ConversionDriverTest, TheEndGivesFinalNamesReportsAndRunsTheAction) {
    Driver.Start();
    Engine.Progress(0, kSecond, 2 * kSecond, 10);
    Engine.End(0, true);
    // The engine's long message is cut down to its cause: the row's note and the report carry only
    // the part after the last colon.
    Engine.End(1, false,
               "Could not write header for output file #0 (incorrect codec parameters ?): No space "
               "left on device");
    Engine.End(2, true);
    EXPECT_TRUE(Messages.Messages().empty()); // no box per failure while the run goes on
    EXPECT_EQ(Row(1, siProgress), "0");       // keeps what it showed
    EXPECT_EQ(List.State(1), TJobState::Failed);
    EXPECT_EQ(List.Row(1).Note, "No space left on device");

    // The end of the whole run releases the sleep hold and sends the notification at once, while
    // the list is still to be reloaded; the state is therefore Reloading and not yet Idle.
    Engine.End(-1, true);
    EXPECT_EQ(Driver.State(), TDriverState::Reloading);
    EXPECT_FALSE(Session.Holding);
    EXPECT_EQ(Session.Notes, std::vector<QString>{"2 converted, 1 failed, 0 stopped"});
    EXPECT_EQ(Row(0, siCounter), "0");

    FinishTimers();
    EXPECT_EQ(Driver.State(), TDriverState::Idle);
    EXPECT_TRUE(fs::exists(Out.File("a.mp4")));
    EXPECT_TRUE(fs::exists(Out.File("c.mp4")));
    EXPECT_FALSE(fs::exists(Out.File("b.mp4"))); // a failed job leaves nothing behind
    // The report names the file and its plain cause, in place of the completion message.
    EXPECT_EQ(Reported, QStringList{"1. " + QString::fromStdString(In.File("b.avi")) +
                                    " -- No space left on device"});
    EXPECT_TRUE(Messages.Messages().empty());
    EXPECT_EQ(List.State(1), TJobState::Failed); // the rows still say how the run went
    EXPECT_EQ(Actions.Calls, std::vector<QString>{"open " + Controls.edOutPath->text()});
    EXPECT_TRUE(Controls.btnStart->isEnabled());
    EXPECT_TRUE(Controls.btnAdd->isEnabled());
    EXPECT_FALSE(Controls.btnStop->isEnabled());
}

TEST_F(ConversionDriverTest, ACleanRunEndsWithTheCompletionMessage) {
    Driver.Start();
    for (int i = 0; i < 3; ++i)
        Engine.End(i, true);
    Engine.End(-1, true);
    FinishTimers();
    // With nothing failed, stopped or damaged there is no report, and the completion message
    // appears instead.
    EXPECT_TRUE(Reported.isEmpty());
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Text, "All file conversions are completed.");
    EXPECT_EQ(Messages.Messages()[0].Caption, "Lumavid");
}

// What each row says in words, to the eye (the bar's text) and to a screen reader, through a run
// with a damaged input, a stop and a failure, and again when the next run starts.
TEST_F(ConversionDriverTest, RowsSayWhatHappenedAndASecondRunStartsThemAfresh) {
    TFilesModel& model = *Controls.FilesModel;
    const auto bar = [&](int row) {
        return model.index(row, TFilesModel::ProgressColumn)
            .data(TFilesModel::BarTextRole)
            .toString();
    };
    const auto spoken = [&](int row) {
        return model.index(row, TFilesModel::ProgressColumn)
            .data(Qt::AccessibleTextRole)
            .toString();
    };
    // Before any run the bar shows a percentage and the spoken text already says "waiting"; once a
    // run has started, a row without progress says "waiting" in the bar as well.
    EXPECT_EQ(bar(0), "0%"); // never run
    EXPECT_EQ(spoken(0), "waiting");
    Driver.Start();
    Engine.Progress(0, 30 * kSecond, 120 * kSecond, 0);
    EXPECT_EQ(bar(0), "25%");
    EXPECT_EQ(spoken(0), "converting 25%");
    EXPECT_EQ(bar(1), "waiting");
    SelectRow(1);
    Driver.StopSelected();
    Engine.End(1, false);
    // Finished, but with decode errors: the job counts as done, yet its row carries a warning and
    // it gets an entry in the report.
    Engine.End(0, true, {}, 5572);
    Engine.End(2, false, "Output file #0 does not contain any stream");
    EXPECT_EQ(bar(0), "done: 5572 decode errors: the output may be damaged");
    EXPECT_EQ(bar(1), "stopped");
    EXPECT_EQ(spoken(2), "failed: has no stream that the profile can convert");
    Engine.End(-1, true);
    FinishTimers();
    // A damaged, a stopped and a failed job each get an entry. They are not in row order: b.avi,
    // stopped first, precedes a.avi.
    EXPECT_EQ(Reported.size(), 3);
    EXPECT_EQ(Reported[1], "2. " + QString::fromStdString(In.File("a.avi")) +
                               " -- 5572 decode errors: the output may be damaged");
    EXPECT_EQ(bar(1), "stopped"); // the outcome stays until the next run

    // "(E)" marks an estimated size, so its absence shows that the row holds the real one.
    EXPECT_EQ(Row(0, siOutSize).find("(E)"), std::string::npos); // the size it wrote
    // Starting again wipes the outcomes of the last run: the times return to zero and the sizes to
    // estimates before any event arrives.
    Driver.Start();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar(i), "waiting");
        EXPECT_EQ(Row(i, siTime), "00:00/00:00");
        EXPECT_EQ(Row(i, siOutSize), EstimateText(List.Row(i)));
        EXPECT_NE(Row(i, siOutSize).find("MB(E)"), std::string::npos);
    }
}

TEST_F(ConversionDriverTest, StoppedJobsAreReportedAndOnlyRunOnesKeepTheirOutput) {
    Driver.Start();
    SelectRow(2);
    // The driver's view of a stopped job depends on this answer: a started one keeps its partial
    // output, a waiting one is NotStarted and leaves no file.
    Engine.Started = {true, true, false}; // the third is waiting for its turn
    Driver.StopSelected();
    SelectRow(1);
    Driver.StopSelected();
    EXPECT_EQ(Engine.Calls, (std::vector<std::string>{"Start", "StopTask 2", "StopTask 1"}));
    Engine.End(1, false);
    Engine.End(2, false);
    Engine.End(0, true);
    SelectRow(0);
    Driver.StopSelected(); // has ended: nothing to stop
    EXPECT_EQ(Engine.Calls.size(), 3u);
    Engine.End(-1, true);
    FinishTimers();

    // The entries follow the order of the stop requests, c.avi then b.avi, although the engine
    // reported the end of b.avi first.
    EXPECT_EQ(Reported,
              (QStringList{
                  "1. " + QString::fromStdString(In.File("c.avi")) + " -- Stopped by the user.",
                  "2. " + QString::fromStdString(In.File("b.avi")) + " -- Stopped by the user."}));
    EXPECT_TRUE(Messages.Messages().empty()); // the report takes the completion message's place
    EXPECT_TRUE(fs::exists(Out.File("a.mp4")));
    EXPECT_TRUE(fs::exists(Out.File("b.mp4"))); // stopped while converting: shorter, kept
    EXPECT_FALSE(fs::exists(Out.File("c.mp4")));
    EXPECT_EQ(Driver.Results()[2].Outcome, TTaskOutcome::NotStarted);
}

TEST_F(ConversionDriverTest, PauseThenStopAllEndsWithoutReportOrAction) {
    Driver.Start();
    Driver.Pause();
    EXPECT_EQ(Driver.State(), TDriverState::Paused);
    EXPECT_FALSE(Controls.btnPause->isEnabled());
    EXPECT_TRUE(Controls.btnResume->isEnabled());
    Driver.Resume();
    // Paused a second time so that StopAll is called from the paused state; the expected calls
    // show that no Resume comes before it.
    Driver.Pause();
    Engine.Started = {true, false, false};
    Driver.StopAll();
    EXPECT_EQ(Driver.State(), TDriverState::Stopping);
    EXPECT_FALSE(Controls.btnStop->isEnabled());
    EXPECT_FALSE(Controls.btnResume->isEnabled());
    EXPECT_EQ(Engine.Calls,
              (std::vector<std::string>{"Start", "Pause", "Resume", "Pause", "StopAll"}));
    for (int i = 0; i < 3; ++i)
        Engine.End(i, false);
    Engine.End(-1, true);
    FinishTimers();

    EXPECT_TRUE(Driver.UserStoppedAll());
    EXPECT_TRUE(Messages.Messages().empty());
    // Stopping everything raises no report, unlike stopping selected jobs one by one, and the
    // after-done action is dropped too.
    EXPECT_TRUE(Reported.isEmpty());
    EXPECT_TRUE(Actions.Calls.empty());
    EXPECT_TRUE(fs::exists(Out.File("a.mp4"))); // its output so far keeps its final name
    EXPECT_FALSE(fs::exists(Out.File("b.mp4")));
    EXPECT_EQ(Driver.State(), TDriverState::Idle);
}

TEST_F(ConversionDriverTest, ATaskThatBeginsWhilePausedIsHeldToo) {
    Driver.Start();
    Engine.Progress(0, kSecond, 10 * kSecond, 0);
    Driver.Pause();
    Engine.End(0, true);
    // Progress from a task that was not running when the pause was requested makes the driver send
    // Pause again, hence two Pause calls for one request.
    Engine.Progress(1, 0, 10 * kSecond, 0); // the next task got its turn
    EXPECT_EQ(Engine.Calls, (std::vector<std::string>{"Start", "Pause", "Pause"}));
}

TEST_F(ConversionDriverTest, EventsOutsideARunAndUnknownTasksChangeNothing) {
    Engine.Progress(0, 5 * kSecond, 10 * kSecond, 0);
    Engine.End(0, true);
    Engine.End(-1, true);
    // Still empty rather than "0": a row gets its first progress text when a run starts.
    EXPECT_EQ(Row(0, siProgress), "");
    EXPECT_EQ(Driver.State(), TDriverState::Idle);
    Driver.Start();
    // Indexes 7 and 9 lie beyond the three rows; both events must be ignored without ending the
    // run.
    Engine.Progress(7, kSecond, 2 * kSecond, 0);
    Engine.End(9, true);
    EXPECT_EQ(Driver.State(), TDriverState::Converting);
    Driver.Start(); // already running
    EXPECT_EQ(Engine.Calls.size(), 1u);
}

TEST(AfterDoneTest, EachModeHasItsAction) {
    // The number passed to ShutdownSystem is not the mode itself: mode 3 passes 4 and mode 4
    // passes 6. Mode 0 and the unknown mode 9 do nothing.
    const std::pair<int, QString> cases[] = {{0, ""},        {1, "open /out"}, {2, "close"},
                                             {3, "power 4"}, {4, "power 6"},   {5, "power 5"},
                                             {9, ""}};
    for (const auto& [mode, expected] : cases) {
        // A new recorder for each case, so front() is the call made by this mode; an empty list is
        // compared as an empty string.
        TFakeActions actions;
        RunAfterDoneAction(mode, "/out", actions);
        EXPECT_EQ(actions.Calls.empty() ? QString() : actions.Calls.front(), expected) << mode;
    }
}

} // namespace
} // namespace lumavid

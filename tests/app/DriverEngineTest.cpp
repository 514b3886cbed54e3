// The conversion driver of the main window with the real engine on generated clips: whole runs,
// stops in every order, a failing job among good ones, closing refused, and hand-overs pending
// while the user stops, removes or closes.

#include "ProgramFolder.h"
#include "ProgramSettingsChange.h"
#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/run/ConversionDriver.h"
#include "app/run/FinishedFrm.h"
#include "app/ui/Messages.h"
#include "app/ui/QtMainThread.h"
#include "app/window/MainFrm.h"
#include "app/window/MainLayout.h"
#include "core/list/JobList.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileLookup.h"
#include "core/profiles/ProfileSelection.h"
#include "core/settings/AppPaths.h"
#include "core/settings/OptionsFile.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/probe/AVProbe.h"
#include "support/FileBytes.h"
#include "support/MediaFixtures.h"
#include "support/TinyFileSystem.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace lumavid {
namespace {

namespace fs = std::filesystem;
using test::TMediaSpec;

class DriverEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid());
        const QString folder = test::LayOutProgramFolder(FProgram.path());
        Window = std::make_unique<TfrmMain>(folder);
        ASSERT_NE(Window->Driver(), nullptr);
        test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.AfterDone = 0; });
        Window->Controls().edOutPath->setText(QString::fromStdString(Out.Path().string()));
        Window->JobList()->SetOutputFolder(Out.Path().string());
        FindProfile("MP4", "MP4 H.264 640x480");
    }

    void TearDown() override { Window.reset(); }

    void FindProfile(const std::string& category, const std::string& item) {
        const TProfileIndex profiles(Window->ProfileSelectors()->Catalogue());
        const TProfileRef* found = profiles.Find(category + "/" + item);
        ASSERT_NE(found, nullptr) << "no profile " << category << "/" << item;
        Category = found->Category;
        Item = found->Item;
    }

    // A clip of seconds in the input folder, added as a job.
    std::string AddClip(const std::string& name, double seconds, int width = 320,
                        int height = 240) {
        TMediaSpec spec;
        spec.Duration = seconds;
        spec.Width = width;
        spec.Height = height;
        const std::string path = In.File(name);
        test::MakeMediaFile(path, spec);
        std::string error;
        EXPECT_EQ(Window->JobList()->AddFilesToList(path, Category, Item, error),
                  TAddOutcome::Added)
            << error;
        return path;
    }

    TConversionDriver& Driver() { return *Window->Driver(); }

    // Runs the event loop until the driver is idle again (the reload included).
    bool WaitIdle(int milliseconds = 120000) {
        return QTest::qWaitFor([this] { return Driver().State() == TDriverState::Idle; },
                               milliseconds);
    }
    bool WaitFor(const std::function<bool()>& condition, int milliseconds = 60000) {
        return QTest::qWaitFor(condition, milliseconds);
    }

    // Keeps the UI thread from serving hand-overs for a while, so that every running task is
    // blocked in one when this returns.
    static void HoldUiThread() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

    // The files of the output folder but the working files of the list's jobs (made again for
    // the next run).
    std::vector<std::string> OutputNames() const {
        const auto& working = Window->JobList()->FOutFileList();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out.Path()))
            if (std::find(working.begin(), working.end(), entry.path().string()) == working.end())
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    double SecondsOf(const std::string& name) const {
        return double(test::ReadMediaFacts(Out.File(name)).Duration) / AV_TIME_BASE;
    }

    TMainThreadDispatcherInstallation Dispatcher;
    test::TTestHome FHome;
    QTemporaryDir FProgram;
    test::TTempFolder In, Out;
    TMessageRecorder Messages;
    std::unique_ptr<TfrmMain> Window;
    int Category = -1, Item = -1;
};

TEST_F(DriverEngineTest, ARunConvertsEveryJobAndRefusesToCloseMeanwhile) {
    const std::string a = AddClip("a.avi", 2.0), b = AddClip("b.avi", 1.0);
    AddClip("c.avi", 1.0);
    const std::string before = test::ReadBytes(a);
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ThreadCount = 2; });
    QSignalSpy ended(&Driver(), &TConversionDriver::TaskEnded);
    Window->show();

    Driver().Start();
    EXPECT_TRUE(Window->Converting());
    EXPECT_FALSE(Window->close());
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(ended.count(), 3);
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_NEAR(SecondsOf("a.mp4"), 2.0, 0.2);
    const auto facts = test::ReadMediaFacts(Out.File("b.mp4"));
    ASSERT_NE(facts.Find(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_EQ(facts.Find(AVMEDIA_TYPE_VIDEO)->Codec, "h264");
    EXPECT_EQ(facts.Find(AVMEDIA_TYPE_VIDEO)->Width, 640);
    EXPECT_EQ(test::ReadBytes(a), before);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Window->JobList()->Row(i).SubItems[siProgress], "100");
    ASSERT_FALSE(Messages.Messages().empty());
    EXPECT_EQ(Messages.Messages().front().Text, " Before exiting, you need to stop converting! ");
    ASSERT_TRUE(WaitFor([this] { return Messages.Messages().size() == 2; }, 5000));
    EXPECT_EQ(Messages.Messages().back().Text, "All file conversions are completed.");
    std::string why;
    EXPECT_TRUE(Window->JobList()->InStep(&why)) << why;
    EXPECT_TRUE(Window->close());
}

// Each job's output has its final name as soon as the job ends, before the run is over.
TEST_F(DriverEngineTest, AnOutputIsNamedWhenItsJobEnds) {
    AddClip("a.avi", 1.0);
    AddClip("b.avi", 3.0, 640, 480);
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ThreadCount = 1; });
    std::vector<bool> namedAtEnd;
    QObject::connect(&Driver(), &TConversionDriver::TaskEnded, [&](int index) {
        namedAtEnd.push_back(fs::exists(Out.File(index == 0 ? "a.mp4" : "b.mp4")));
    });

    Driver().Start();
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(namedAtEnd, (std::vector<bool>{true, true}));
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    EXPECT_NEAR(SecondsOf("a.mp4"), 1.0, 0.2);
}

// Start again on a list whose job finished, then Stop All: the first output stays as it was and
// the second run's shorter output takes the next free name.
TEST_F(DriverEngineTest, ASecondStartNeverReplacesTheFirstOutput) {
    AddClip("a.avi", 4.0, 640, 480);
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ThreadCount = 1; });
    Window->QorvFFmpeg()->SetProgressInterval(100);
    Driver().Start();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Driver().Results()[0].Outcome, TTaskOutcome::Finished);
    const std::string first = test::ReadBytes(Out.File("a.mp4"));

    QSignalSpy started(&Driver(), &TConversionDriver::TaskStarted);
    Driver().Start();
    ASSERT_TRUE(WaitFor([&] { return started.count() > 0; }));
    QTest::qWait(300);
    Driver().StopAll();
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.mp4", "a_1.mp4"}));
    EXPECT_EQ(test::ReadBytes(Out.File("a.mp4")), first);
    EXPECT_NEAR(SecondsOf("a.mp4"), 4.0, 0.2);
    EXPECT_LT(SecondsOf("a_1.mp4"), 3.9);
    EXPECT_EQ(Window->JobList()->Row(0).SubItems[siOutput], "a_1.mp4");
}

// An output that cannot take its name (the folder refuses a name that long) fails its job; the
// report says where it is kept, under its working name, which the reload after the run leaves.
TEST_F(DriverEngineTest, AnOutputThatCannotBeNamedFailsItsJobAndIsKept) {
    AddClip("a.avi", 1.0);
    const std::string ext = "." + std::string(300, 'x');
    ASSERT_TRUE(Window->JobList()->Rename(0, "a", ext));
    const std::string working = Window->JobList()->FOutFileList()[0];
    QStringList reported;
    Driver().SetReportShower([&](TfrmFinished& report) { reported = report.Entries(); });

    Driver().Start();
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Driver().Results()[0].Outcome, TTaskOutcome::Failed);
    EXPECT_EQ(Window->JobList()->State(0), TJobState::Failed);
    ASSERT_TRUE(WaitFor([&] { return !reported.isEmpty(); }, 5000));
    EXPECT_NE(reported.join('\n').toStdString().find("kept as " + working), std::string::npos)
        << reported.join('\n').toStdString();
    EXPECT_NEAR(double(test::ReadMediaFacts(working).Duration) / AV_TIME_BASE, 1.0, 0.2);
}

TEST_F(DriverEngineTest, AFailingJobIsReportedWhileTheOthersFinish) {
    AddClip("a.avi", 1.0);
    AddClip("bad.avi", 1.0);
    AddClip("c.avi", 1.0);
    TOutFileSet broken = Window->JobList()->Record(1);
    broken.TimestampsOn = true;
    broken.TimestampExpression = "((nonsense";
    std::string error;
    ASSERT_TRUE(Window->JobList()->RebuildJob(1, broken, error)) << error;
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ThreadCount = 2; });

    QStringList reported;
    Driver().SetReportShower([&](TfrmFinished& report) { reported = report.Entries(); });
    Driver().Start();
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Driver().Results()[1].Outcome, TTaskOutcome::Failed);
    EXPECT_EQ(Window->JobList()->State(1), TJobState::Failed);
    EXPECT_FALSE(Window->JobList()->Row(1).Note.empty());
    ASSERT_TRUE(WaitFor([&] { return !reported.isEmpty(); }, 5000));
    EXPECT_EQ(reported, QStringList{"1. " + QString::fromStdString(In.File("bad.avi")) + " -- " +
                                    QString::fromStdString(Window->JobList()->Row(1).Note)});
    EXPECT_TRUE(Messages.Messages().empty()); // neither a box per failure nor "completed"
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.mp4", "c.mp4"}));
}

// An output folder on a file system of 3 MB, where one second of DV does not fit: the user is
// warned before the start and goes on; every job is marked failed with the plain cause and listed
// in the report, and no completion message claims success.
TEST_F(DriverEngineTest, ConvertingOntoAFullDiskReportsEachFailedFile) {
    const test::TTinyFileSystem tiny(Out.Path().string() + "/tiny", 3);
    if (!tiny.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    Window->JobList()->SetOutputFolder(tiny.Path());
    FindProfile("DV", "DV Camcorder Video");
    std::vector<std::string> inputs;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        inputs.push_back(AddClip(name, 1.5));
    QStringList reported;
    Driver().SetReportShower([&](TfrmFinished& report) { reported = report.Entries(); });

    {
        TMessageRecorder refuse(false);
        Driver().Start();
        ASSERT_EQ(refuse.Messages().size(), 1u);
        EXPECT_EQ(refuse.Messages()[0].Kind, TMessageKind::Confirmation);
        EXPECT_TRUE(refuse.Messages()[0].Text.startsWith(
            "The output folder " + QString::fromStdString(tiny.Path()) + " has "))
            << refuse.Messages()[0].Text.toStdString();
        EXPECT_EQ(Driver().State(), TDriverState::Idle); // the user said no
    }
    Messages.Clear();
    Driver().Start(); // the recorder answers yes
    ASSERT_EQ(Messages.Messages().size(), 1u);
    Messages.Clear();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return !reported.isEmpty(); }, 5000));

    QStringList expected;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Window->JobList()->State(i), TJobState::Failed) << i;
        EXPECT_EQ(Window->JobList()->Row(i).Note, "No space left on device") << i;
        expected << QString::number(i + 1) + ". " + QString::fromStdString(inputs[std::size_t(i)]) +
                        " -- No space left on device";
    }
    EXPECT_EQ(reported, expected);
    EXPECT_TRUE(Messages.Messages().empty());
}

// A silent clip into an audio-only item: the reason says what is missing.
TEST_F(DriverEngineTest, ASilentClipIntoAnAudioProfileSaysItHasNoAudio) {
    FindProfile("MP3", "MP3 128 kbps");
    TMediaSpec spec;
    spec.Audio = false;
    const std::string path = In.File("silent.mp4");
    test::MakeMediaFile(path, spec);
    std::string error;
    ASSERT_EQ(Window->JobList()->AddFilesToList(path, Category, Item, error), TAddOutcome::Added)
        << error;
    QStringList reported;
    Driver().SetReportShower([&](TfrmFinished& report) { reported = report.Entries(); });
    Driver().Start();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return !reported.isEmpty(); }, 5000));
    EXPECT_EQ(reported, QStringList{"1. " + QString::fromStdString(path) +
                                    " -- has no audio stream for an audio-only profile"});
    const QModelIndex cell = Window->Controls().FilesModel->index(0, TFilesModel::ProgressColumn);
    EXPECT_EQ(cell.data(Qt::AccessibleTextRole).toString(),
              "failed: has no audio stream for an audio-only profile");
}

TEST_F(DriverEngineTest, StopAllDuringTheStartKeepsInputsAndLeavesNoWorkingFile) {
    const std::string a = AddClip("a.avi", 3.0);
    AddClip("b.avi", 3.0);
    AddClip("c.avi", 3.0);
    const std::string before = test::ReadBytes(a);
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ThreadCount = 2; });

    Driver().Start();
    Driver().StopAll(); // the first tasks are still opening their codecs
    ASSERT_TRUE(WaitIdle());

    EXPECT_TRUE(Driver().UserStoppedAll());
    EXPECT_EQ(Driver().Results()[2].Outcome, TTaskOutcome::NotStarted);
    EXPECT_EQ(test::ReadBytes(a), before);
    for (const std::string& name : OutputNames())
        EXPECT_EQ(name.rfind("~temp", 0), std::string::npos) << name;
    QTest::qWait(1200); // no report, no action after a Stop All
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(DriverEngineTest, StopOneRunningAndOneWaitingJob) {
    AddClip("a.avi", 4.0, 640, 480);
    AddClip("b.avi", 1.0);
    AddClip("c.avi", 1.0);
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ThreadCount = 1; });
    Window->QorvFFmpeg()->SetProgressInterval(100);
    QSignalSpy started(&Driver(), &TConversionDriver::TaskStarted);

    Driver().Start();
    ASSERT_TRUE(WaitFor([&] { return started.count() > 0; }));
    TMainControls& c = Window->Controls();
    c.lvFiles->selectRow(2); // still waiting for its turn
    Driver().StopSelected();
    HoldUiThread(); // job 0 now waits in a hand-over while it is stopped
    c.lvFiles->selectRow(0);
    Driver().StopSelected();
    bool shown = false;
    Driver().SetReportShower([&](TfrmFinished& report) { shown = report.Entries().size() == 2; });
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Driver().Results()[0].Outcome, TTaskOutcome::Stopped);
    EXPECT_EQ(Driver().Results()[1].Outcome, TTaskOutcome::Finished);
    EXPECT_EQ(Driver().Results()[2].Outcome, TTaskOutcome::NotStarted);
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    EXPECT_LT(SecondsOf("a.mp4"), 3.5); // stopped early, kept under its name
    ASSERT_TRUE(WaitFor([&] { return shown; }, 5000));
}

TEST_F(DriverEngineTest, PauseThenStopAllWithHandOversPending) {
    AddClip("a.avi", 4.0, 640, 480);
    AddClip("b.avi", 4.0, 640, 480);
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ThreadCount = 2; });
    Window->QorvFFmpeg()->SetProgressInterval(100);
    QSignalSpy started(&Driver(), &TConversionDriver::TaskStarted);

    Driver().Start();
    ASSERT_TRUE(WaitFor([&] { return started.count() == 2; }));
    HoldUiThread();
    Driver().Pause();
    QTest::qWait(300);
    // Remove and Clear are refused during a run; nothing of the list changes.
    Window->Controls().lvFiles->selectRow(0);
    Window->ListCommands()->Remove();
    Window->ListCommands()->Clear();
    EXPECT_EQ(Window->JobList()->Count(), 2);
    Driver().StopAll();
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Driver().Results()[0].Outcome, TTaskOutcome::Stopped);
    EXPECT_EQ(Driver().Results()[1].Outcome, TTaskOutcome::Stopped);
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    Window->Controls().lvFiles->selectRow(0);
    Window->ListCommands()->Remove(); // idle again: removing works
    EXPECT_EQ(Window->JobList()->Count(), 1);
}

// A red picture with a white (transparent) corner and a line of black text on every frame, scaled
// with the picture from 320x240 to 640x480.
TEST_F(DriverEngineTest, TheOverlaysAppearOnEveryOutputFrame) {
    AddClip("a.avi", 1.0);
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::red);
    picture.setPixelColor(0, 0, Qt::white);
    const std::string image = In.File("mark.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(image)));
    TOutFileSet record = Window->JobList()->Record(0);
    record.ImageOverlayOn = true;
    record.ImageOverlayFile = image;
    record.ImageOverlayLeft = 200;
    record.ImageOverlayTop = 150;
    record.ImageOpacity = 255;
    record.TextOverlayOn = true;
    record.TextOverlay = "Lumavid";
    record.TextOverlayFont.Name = "DejaVu Sans";
    record.TextOverlayFont.Color = MakeColor(0, 0, 0);
    std::string error;
    ASSERT_TRUE(Window->JobList()->RebuildJob(0, record, error)) << error;

    Driver().Start();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Driver().Results()[0].Outcome, TTaskOutcome::Finished);

    TAVProbe probe;
    ASSERT_TRUE(probe.LoadAVLib(AppPath() + "bin/Qorvdll"));
    ASSERT_TRUE(probe.LoadFile(Out.File("a.mp4")));
    for (int n = 0; n < 10; ++n) // a frame from the middle of the clip
        ASSERT_TRUE(probe.Decode());
    TBitmap frame;
    ASSERT_TRUE(probe.CopyToBitmap(frame));
    ASSERT_EQ(frame.Width(), 640);
    const QImage shot(frame.Bits(), frame.Width(), frame.Height(), frame.Stride(),
                      QImage::Format_BGR888);
    if (const QByteArray keep = qgetenv("LUMAVID_KEEP_FRAME"); !keep.isEmpty()) shot.save(keep);
    const QColor inImage = shot.pixelColor(440, 340), textBox = shot.pixelColor(22, 22);
    EXPECT_GT(inImage.red(), 200);
    EXPECT_LT(inImage.green(), 60);
    EXPECT_GT(textBox.red() + textBox.green() + textBox.blue(), 3 * 200); // the white box
    int dark = 0; // the glyphs in the box, in the text's colour
    for (int y = 20; y < 50; ++y)
        for (int x = 20; x < 150; ++x)
            dark += qGray(shot.pixel(x, y)) < 60;
    EXPECT_GT(dark, 30);
}

TEST_F(DriverEngineTest, TheWindowGoesWhileHandOversArePending) {
    AddClip("a.avi", 4.0, 640, 480);
    AddClip("b.avi", 4.0, 640, 480);
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ThreadCount = 2; });
    Window->QorvFFmpeg()->SetProgressInterval(100);
    QSignalSpy started(&Driver(), &TConversionDriver::TaskStarted);
    Driver().Start();
    ASSERT_TRUE(WaitFor([&] { return started.count() == 2; }));
    HoldUiThread();
    Window.reset(); // stops the run, serving the pending hand-overs, before anything is freed
    QTest::qWait(100);
    SUCCEED();
}

} // namespace
} // namespace lumavid

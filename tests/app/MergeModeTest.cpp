// Merge mode of the main window with the real engines on generated clips: the merged row, the
// merge of the input files and of the output files, pause, resume and stop, a part that cannot be
// read, and parts that differ in size, rate, channels and streams.

#include "app/run/MergeMode.h"

#include "ProgramFolder.h"
#include "ProgramSettingsChange.h"
#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/list/RenameEditor.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/run/ConversionDriver.h"
#include "app/ui/Messages.h"
#include "app/ui/QtMainThread.h"
#include "app/window/WindowStatus.h"
#include "app/window/MainFrm.h"
#include "app/window/MainLayout.h"
#include "core/list/JobList.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileLookup.h"
#include "core/settings/AppPaths.h"
#include "core/settings/OptionsFile.h"
#include "engine/TranscodeTestDriver.h"
#include "support/FileBytes.h"
#include "support/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;
using test::TMediaSpec;

// Runs merges in the real main window on clips generated for each test, and checks the merged row,
// the written files and the messages. A test adds clips as jobs, switches merge mode on, which
// takes at least two jobs, and starts the driver. The merge goes on after Start() returns, so the
// tests run the event loop until it has ended before they read the result. Inputs and outputs lie
// in separate folders. The profile chosen last is remembered in the fixture and used for the clips
// added after it.
class MergeModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid());
        const QString folder = test::LayOutProgramFolder(FProgram.path());
        Window = std::make_unique<TfrmMain>(folder);
        // The merge mode object is needed by every test, so a start-up that stopped early is
        // caught here.
        ASSERT_NE(Window->MergeMode(), nullptr);
        // Nothing is to follow a finished run; a missing setting would open the output folder.
        test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.AfterDone = 0; });
        // The folder is given to the edit field and to the job list before any job is added, so
        // the output names are formed for the test's own folder from the start.
        Window->Controls().edOutPath->setText(QString::fromStdString(Out.Path().string()));
        Window->JobList()->SetOutputFolder(Out.Path().string());
        SelectProfile("MP4", "MP4 H.264 640x480");
    }

    // The window goes while the folders, the recorder and the dispatcher it works with still
    // exist.
    void TearDown() override { Window.reset(); }

    // Looks the profile up by "category/item" and selects it as a user would, category first. With
    // the merged row selected this changes the merge profile. An unknown name ends this helper
    // before anything is changed, so the previous choice stays.
    void SelectProfile(const std::string& category, const std::string& item) {
        TProfileSelectors& selectors = *Window->ProfileSelectors();
        const TProfileIndex profiles(selectors.Catalogue());
        const TProfileRef* found = profiles.Find(category + "/" + item);
        ASSERT_NE(found, nullptr) << "no profile " << category << "/" << item;
        // The indices are copied out, because the entry found belongs to the local index and ends
        // with it.
        Category = found->Category;
        Item = found->Item;
        selectors.SelectCategory(Category);
        selectors.SelectItem(Item);
    }

    // Adds the clip straight to the job list with the remembered profile, without the window's Add
    // command. The path is returned even when adding fails; the failure is recorded with the
    // list's error text.
    std::string AddClip(const std::string& name, TMediaSpec spec = {}) {
        const std::string path = In.File(name);
        test::MakeMediaFile(path, spec);
        std::string error;
        EXPECT_EQ(Window->JobList()->AddFilesToList(path, Category, Item, error),
                  TAddOutcome::Added)
            << error;
        return path;
    }

    static TMediaSpec Clip(double seconds, int width = 320, int height = 240) {
        TMediaSpec spec;
        spec.Duration = seconds;
        spec.Width = width;
        spec.Height = height;
        return spec;
    }

    TMergeMode& Merge() { return *Window->MergeMode(); }
    TFilesModel& Model() { return *Window->Controls().FilesModel; }
    QString Cell(int row, int column) { return Model().index(row, column).data().toString(); }

    // Returns true at once when no merge is running, so it says nothing about whether one was ever
    // started.
    bool WaitMergeEnded(int milliseconds = 120000) {
        return QTest::qWaitFor([this] { return !Merge().Merging(); }, milliseconds);
    }
    // Also waits for the driver, which is still busy around the merge when output files are
    // joined.
    bool WaitIdle(int milliseconds = 120000) {
        return QTest::qWaitFor([this] { return !Merge().Merging() && !Window->Driver()->Busy(); },
                               milliseconds);
    }

    double SecondsOf(const std::string& path) const {
        // The duration is counted in units of AV_TIME_BASE, a millionth of a second: 3500000 gives
        // 3.5.
        return double(test::ReadMediaFacts(path).Duration) / AV_TIME_BASE;
    }

    // Names of the finished files in the output folder. Working files listed by the job list are
    // left out.
    std::vector<std::string> OutputNames() const {
        const auto& working = Window->JobList()->FOutFileList();
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out.Path()))
            if (std::find(working.begin(), working.end(), entry.path().string()) == working.end())
                names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted. Capitals come before small
        // letters, which puts "All.mp4" ahead of "a.mp4".
        std::sort(names.begin(), names.end());
        return names;
    }

    // The first audio and the first video packet at or after each join lie within 40 ms.
    static void ExpectInStepAtJoins(const std::string& path, const std::vector<double>& joins) {
        const auto ctx = test::OpenConverted(path);
        // The packets are gathered in one pass, with their times converted to seconds, since each
        // stream counts in its own ticks.
        std::vector<std::pair<int, double>> packets;
        test::ForEachPacket(ctx.get(), [&](const AVStream& st, const AVPacket& pkt) {
            packets.emplace_back(st.codecpar->codec_type,
                                 double(test::PacketTime(pkt)) * test::TickSeconds(st));
        });
        for (double join : joins) {
            // Indexed by FFmpeg's media type, where video is 0 and audio is 1. The huge start
            // value marks a stream that has no packet after the join.
            double first[2] = {1e9, 1e9};
            // A packet up to 20 ms early still counts as belonging to the join: at join 1.0 one at
            // 0.985 is taken and one at 0.97 is not. The minimum is needed because packets need
            // not be stored in order of time.
            for (const auto& [type, at] : packets)
                if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && at >= join - 0.02)
                    first[type] = std::min(first[type], at);
            ASSERT_LT(first[AVMEDIA_TYPE_VIDEO], 1e9) << "no video after " << join;
            ASSERT_LT(first[AVMEDIA_TYPE_AUDIO], 1e9) << "no audio after " << join;
            EXPECT_NEAR(first[AVMEDIA_TYPE_VIDEO], first[AVMEDIA_TYPE_AUDIO], 0.04)
                << "at the join " << join;
        }
    }

    // Declared first, so it is in place before the window is made and outlasts it.
    TMainThreadDispatcherInstallation Dispatcher;
    test::TTestHome FHome;
    QTemporaryDir FProgram;
    // Kept apart, so that OutputNames() never lists an input clip.
    test::TTempFolder In, Out;
    TMessageRecorder Messages;
    std::unique_ptr<TfrmMain> Window;
    // The indices of the profile chosen last; -1 until SelectProfile() has succeeded once.
    int Category = -1, Item = -1;
};

TEST_F(MergeModeTest, TheMergedRowFollowsTheListAndNeverNamesAnExistingFile) {
    AddClip("a.avi", Clip(1.0));
    Merge().SetOn(true);
    EXPECT_FALSE(Merge().On()) << "one job has nothing to join";
    AddClip("b.avi", Clip(2.0));
    // Both first choices for the merged name are taken, so "All" and "All1" are passed over and
    // "All2" is used.
    std::ofstream(Out.File("All.mp4")) << "kept";
    std::ofstream(Out.File("All1.mp4")) << "kept";

    Window->Controls().chkMergeAll->click();
    ASSERT_TRUE(Merge().On());
    // Two jobs and the merged row after them, which therefore has index 2.
    ASSERT_EQ(Model().rowCount(), 3);
    EXPECT_TRUE(Model().IsMergedRow(2));
    EXPECT_EQ(Cell(2, 0), "[Above All]");
    // The merged row shows the sum of its parts, 1 s and 2 s.
    EXPECT_EQ(Cell(2, 1), "00:03");
    EXPECT_EQ(Cell(2, TFilesModel::OutputColumn), "All2.mp4");
    EXPECT_EQ(Cell(2, 6).right(5), "MB(E)");
    EXPECT_EQ(Window->Controls().lvFiles->currentIndex().row(), 2);
    EXPECT_FALSE(Window->Controls().btnRemove->isEnabled()) << "the merged row has no job";

    // A profile chosen for the merged row gives the merged output its ending; the jobs keep theirs.
    SelectProfile("MKV", "MKV H.264 720p");
    // The existing files end in .mp4, so with the new ending the plain name "All" is free again.
    EXPECT_EQ(Cell(2, TFilesModel::OutputColumn), "All.mkv");
    EXPECT_EQ(Merge().MergeProfile1(), Category);
    EXPECT_EQ(Cell(0, TFilesModel::OutputColumn), "a.mp4");
    // Selecting a job shows its profile; selecting the merged row again shows the merge profile.
    const int mergeCategory = Category;
    TProfileSelectors& selectors = *Window->ProfileSelectors();
    Window->Controls().lvFiles->selectRow(0);
    EXPECT_NE(selectors.CategoryIndex(), mergeCategory);
    Window->Controls().lvFiles->selectRow(2);
    EXPECT_EQ(selectors.CategoryIndex(), mergeCategory);
    EXPECT_EQ(Cell(2, TFilesModel::OutputColumn), "All.mkv");
    // Goes back to MP4 while the merged row is selected. The next clip is then added with that
    // profile as well.
    SelectProfile("MP4", "MP4 H.264 640x480");

    AddClip("c.avi", Clip(1.0)); // a new job goes before the merged row

    ASSERT_EQ(Model().rowCount(), 4);
    EXPECT_EQ(Cell(2, 0), "c.avi");
    EXPECT_EQ(Cell(3, 1), "00:04");

    // Removed from the back, so that index 1 still means b.avi after c.avi is gone.
    Window->JobList()->Remove(2);
    Window->JobList()->Remove(1);
    EXPECT_FALSE(Merge().On()) << "one job left";
    EXPECT_EQ(Model().rowCount(), 1);
    EXPECT_EQ(test::ReadBytes(Out.File("All.mp4")), "kept");
}

// The merged row is renamed as a job's row is, by Rename or a double click but not by a press on
// its cell; the merge then writes that name and still replaces no file.
TEST_F(MergeModeTest, TheMergedOutputIsRenamedInTheListAndTheMergeWritesThatName) {
    AddClip("a.avi", Clip(1.0));
    AddClip("b.avi", Clip(1.0));
    // An existing file that no job in the list writes, for the first refused name below.
    std::ofstream(Out.File("taken.mp4")) << "kept";
    Window->show();
    Merge().SetOn(true);
    TMainControls& c = Window->Controls();
    ASSERT_EQ(Window->Status()->SelectedRow(), 2);
    EXPECT_TRUE(c.btnRename->isEnabled());
    EXPECT_FALSE(c.btnEdit->isEnabled()) << "the merged row has no job to edit";
    // Remembered to show that a new name leaves the size estimate alone.
    const QString estimate = Cell(2, 6);

    TRenameEditor& editor = Window->ListCommands()->RenameEditor();
    QLineEdit* edit = editor.Editor();
    const QRect cell = c.lvFiles->visualRect(Model().index(2, TFilesModel::OutputColumn));
    editor.MousePressed(cell.center(), 2);
    EXPECT_FALSE(edit->isVisible()) << "a press on the merged row's cell opens no editor";
    c.btnRename->click();
    ASSERT_TRUE(edit->isVisible());
    // The editor offers the name without its extension, which belongs to the profile.
    EXPECT_EQ(edit->text(), "All");
    // "taken" collides with a file on disk and "a" with the first job's output a.mp4. "holi:day"
    // is accepted with its colon dropped. A refusal leaves the editor open for the next name, so
    // the accepted one has to come last.
    const struct {
        const char* Typed;
        const char* Refusal; // empty: accepted
    } names[] = {{"taken", "This file already exists"},
                 {"a", "This file is already in the list"},
                 {"holi:day", ""}};
    for (const auto& name : names) {
        // Cleared in each round, so the count below concerns this name alone.
        Messages.Clear();
        edit->clear();
        QTest::keyClicks(edit, name.Typed);
        QTest::keyClick(edit, Qt::Key_Return);
        if (*name.Refusal) {
            ASSERT_EQ(Messages.Messages().size(), 1u) << name.Typed;
            EXPECT_TRUE(Messages.Messages()[0].Text.contains(name.Refusal)) << name.Typed;
            EXPECT_TRUE(edit->isVisible());
        } else {
            EXPECT_TRUE(Messages.Messages().empty()) << name.Typed;
            EXPECT_FALSE(edit->isVisible());
        }
    }
    EXPECT_EQ(Cell(2, TFilesModel::OutputColumn), "holiday.mp4");
    // Renaming affects the name only.
    EXPECT_EQ(Cell(2, 6), estimate);

    // A job cannot take the merged output's name.
    Messages.Clear();
    editor.Open(0);
    edit->setText("holiday");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Cell(0, TFilesModel::OutputColumn), "a.mp4");
    // The refusal left the editor open on the job's row, so it is closed before the selection
    // changes.
    editor.Hide();

    // Another merge profile keeps the chosen name with its own extension.
    c.lvFiles->selectRow(2);
    SelectProfile("MKV", "MKV H.264 720p");
    EXPECT_EQ(Cell(2, TFilesModel::OutputColumn), "holiday.mkv");
    SelectProfile("MP4", "MP4 H.264 640x480");
    EXPECT_EQ(Cell(2, TFilesModel::OutputColumn), "holiday.mp4");

    // A file of that name that appears before the start is kept: the merge takes the next number.
    std::ofstream(Out.File("holiday.mp4")) << "kept";
    // The name is checked again at the start. holiday.mp4 now exists, so the group's title shows
    // holiday1.mp4 as soon as Start() returns.
    Window->Driver()->Start();
    EXPECT_EQ(c.gbRealtimePreview1->title(), "holiday1.mp4");
    ASSERT_TRUE(WaitMergeEnded());
    EXPECT_EQ(Merge().Result().Outcome, TTaskOutcome::Finished) << Merge().Result().Message;
    EXPECT_EQ(OutputNames(),
              (std::vector<std::string>{"holiday.mp4", "holiday1.mp4", "taken.mp4"}));
    EXPECT_EQ(test::ReadBytes(Out.File("holiday.mp4")), "kept");
    EXPECT_NEAR(SecondsOf(Out.File("holiday1.mp4")), 2.0, 0.15);

    // A new job makes the merged row again, under a fresh "All" name.
    AddClip("c.avi", Clip(1.0));
    // The chosen name does not survive a change of the jobs: the merged row, now at index 3,
    // starts again from "All".
    EXPECT_EQ(Cell(3, TFilesModel::OutputColumn), "All.mp4");
}

TEST_F(MergeModeTest, InputFilesOfDifferentFormsJoinIntoTheProfileInStepAtEveryJoin) {
    // Differs from the first clip in picture size, frame rate, sample rate and channel count, so
    // the merge has to convert each of them to reach one common form.
    TMediaSpec second = Clip(1.0, 160, 120);
    second.FrameRate = {30, 1};
    second.SampleRate = 48000;
    second.Channels = 1;
    TMediaSpec third = Clip(1.5, 176, 144);
    third.Container = "matroska";
    const std::string a = AddClip("a.avi", Clip(1.0));
    AddClip("b.mp4", second);
    AddClip("c.mkv", third);
    // The bytes of an input are kept to prove later that the merge did not touch it.
    const std::string before = test::ReadBytes(a);
    Merge().SetOn(true);
    ASSERT_EQ(Merge().Source(), TMergeSource::InputFiles);
    Window->show();

    Window->Driver()->Start();
    // Merging starts within Start(), so the state and the buttons can be checked without waiting.
    EXPECT_EQ(Window->Status()->State().Activity, TActivity::Merging);
    EXPECT_FALSE(Window->Controls().btnStart->isEnabled());
    EXPECT_FALSE(Window->Controls().btnAdd->isEnabled());
    EXPECT_TRUE(Window->Controls().btnStop->isEnabled());
    EXPECT_FALSE(Window->close());
    // Another program takes the merge's name while it runs: the merge writes a working file and
    // names it after its end without replacing that file.
    std::ofstream(Out.File("All.mp4")) << "kept";
    ASSERT_TRUE(WaitMergeEnded());

    EXPECT_EQ(Merge().Result().Outcome, TTaskOutcome::Finished) << Merge().Result().Message;
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"All.mp4", "All_1.mp4"}));
    EXPECT_EQ(test::ReadBytes(Out.File("All.mp4")), "kept");
    EXPECT_EQ(Cell(3, TFilesModel::OutputColumn), "All_1.mp4");
    const std::string all = Out.File("All_1.mp4");
    // 1.0 + 1.0 + 1.5 seconds, with some room for whole frames at the ends.
    EXPECT_NEAR(SecondsOf(all), 3.5, 0.15);
    const auto facts = test::ReadMediaFacts(all);
    ASSERT_NE(facts.Find(AVMEDIA_TYPE_VIDEO), nullptr);
    // The picture has the profile's size, not that of any part.
    EXPECT_EQ(facts.Find(AVMEDIA_TYPE_VIDEO)->Width, 640);
    EXPECT_EQ(facts.Find(AVMEDIA_TYPE_VIDEO)->Height, 480);
    ASSERT_NE(facts.Find(AVMEDIA_TYPE_AUDIO), nullptr);
    // The second part begins after 1.0 s and the third after 1.0 + 1.0 = 2.0 s.
    ExpectInStepAtJoins(all, {1.0, 2.0});
    EXPECT_EQ(test::ReadBytes(a), before);
    EXPECT_EQ(Cell(3, TFilesModel::ProgressColumn), "100");
    EXPECT_TRUE(Window->Controls().btnStart->isEnabled());
    EXPECT_TRUE(Window->Controls().btnAdd->isEnabled());
    EXPECT_TRUE(Window->Status()->Idle());
    // Asserted first, because back() on an empty list is undefined.
    ASSERT_FALSE(Messages.Messages().empty());
    EXPECT_EQ(Messages.Messages().back().Text, "All file conversions are completed.");
}

TEST_F(MergeModeTest, OutputFilesAreJoinedAfterTheRunAndTheJobsStillGetTheirNames) {
    AddClip("a.avi", Clip(1.0));
    AddClip("b.avi", Clip(1.0));
    Merge().SetOn(true);
    // The entries of the box stand in the order of the enumeration, so its value serves as the
    // index.
    Window->Controls().cbxMergeAll->setCurrentIndex(int(TMergeSource::OutputFiles));
    EXPECT_EQ(Cell(2, 1), "00:02");

    Window->Driver()->Start();
    // The two conversions come first, and the merge begins by itself once they are done.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Merge().Merging(); }, 60000));
    // The driver holds its reload back until the merge is over, so it still counts as busy.
    EXPECT_EQ(Window->Driver()->State(), TDriverState::Reloading);
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(Merge().Result().Outcome, TTaskOutcome::Finished) << Merge().Result().Message;
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"All.mp4", "a.mp4", "b.mp4"}));
    EXPECT_NEAR(SecondsOf(Out.File("All.mp4")), 2.0, 0.15);
    ExpectInStepAtJoins(Out.File("All.mp4"), {1.0});
    // The reload reports the whole run once the merge is over.
    const auto reported = [this] {
        const auto& shown = Messages.Messages();
        return !shown.empty() && shown.back().Text == "All file conversions are completed.";
    };
    EXPECT_TRUE(QTest::qWaitFor(reported, 5000));
}

TEST_F(MergeModeTest, APartThatCannotBeReadFailsTheMergeNamingItAndLeavesNoFile) {
    const std::string a = AddClip("a.avi", Clip(1.0));
    const std::string b = AddClip("b.avi", Clip(1.0));
    // Spoiled after it was added, so the list accepted a valid clip and the trouble is met when
    // the merge starts.
    std::ofstream(b, std::ios::trunc) << "not a video any more";
    Merge().SetOn(true);

    Window->Driver()->Start();

    // The refusal happens inside Start(), so there is nothing to wait for.
    EXPECT_FALSE(Merge().Merging());
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, TMessageKind::Warning);
    EXPECT_TRUE(Messages.Messages()[0].Text.contains("b.avi"));
    EXPECT_TRUE(OutputNames().empty());
    // A failed merge must leave its inputs in place.
    EXPECT_TRUE(fs::exists(a) && fs::exists(b));
    EXPECT_TRUE(Window->Controls().btnStart->isEnabled());
    EXPECT_TRUE(Window->Controls().btnAdd->isEnabled());
}

TEST_F(MergeModeTest, PauseResumeAndStopAddressTheMerge) {
    // Longer clips than elsewhere, so that the merge is still running while the buttons are tried.
    const std::string a = AddClip("a.avi", Clip(4.0));
    AddClip("b.avi", Clip(4.0));
    Merge().SetOn(true);
    TMainControls& c = Window->Controls();

    Window->Driver()->Start();
    ASSERT_TRUE(Merge().Merging());
    // The merge is one task: the stop menu replaces the list's, and only Stop All stops it.
    EXPECT_EQ(Window->ListContextMenu(), Window->Menus().popupMenuStop);
    EXPECT_FALSE(Window->Menus().menuMainStopSelected->isEnabled());
    // The merged row and a job's row are both tried, as neither may offer Stop Selected during a
    // merge.
    for (int row : {2, 0}) {
        c.lvFiles->selectRow(row);
        // Sent by hand to bring the menu's entries up to date without opening the menu.
        emit Window->Menus().popupMenuStop->aboutToShow();
        EXPECT_TRUE(Window->Menus().menuStopAll->isEnabled());
        EXPECT_FALSE(Window->Menus().menuStopSelected->isEnabled()) << row;
        EXPECT_FALSE(Window->Menus().menuMainStopSelected->isEnabled()) << row;
    }
    c.btnPause->click();
    EXPECT_TRUE(c.btnResume->isEnabled());
    EXPECT_FALSE(c.btnPause->isEnabled());
    c.btnResume->click();
    EXPECT_TRUE(c.btnPause->isEnabled());
    Window->Menus().menuStopAll->trigger();
    ASSERT_TRUE(WaitMergeEnded());

    // The stop must not be taken for a failure. The loop at the end adds that it is not reported
    // as a completed run either.
    EXPECT_NE(Merge().Result().Outcome, TTaskOutcome::Failed);
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(c.btnStart->isEnabled());
    EXPECT_FALSE(c.btnStop->isEnabled());
    // The list's own context menu returns once the merge has ended.
    EXPECT_EQ(Window->ListContextMenu(), Window->Menus().popupMenuList);
    for (const TMessageRecord& message : Messages.Messages())
        EXPECT_NE(message.Text, "All file conversions are completed.");
}

// A part without sound or without picture is refused before anything is written, by name: the
// engine's join needs every part to bring the streams of the others.
TEST_F(MergeModeTest, APartWithoutSoundOrPictureIsRefusedByName) {
    TMediaSpec silent = Clip(1.0);
    // The first faulty part has a picture but no sound; the second, below, has sound but no
    // picture.
    silent.Audio = false;
    TMediaSpec sound;
    sound.Container = "wav";
    sound.Video = false;
    sound.Duration = 1.0;
    AddClip("a.avi", Clip(1.0));
    AddClip("silent.avi", silent);
    AddClip("sound.wav", sound);
    Merge().SetOn(true);

    Window->Driver()->Start();

    EXPECT_FALSE(Merge().Merging());
    // Both faulty parts are named in one message, so the user learns of them together.
    ASSERT_EQ(Messages.Messages().size(), 1u);
    const QString text = Messages.Messages()[0].Text;
    EXPECT_TRUE(text.contains("silent.avi: has no audio")) << text.toStdString();
    EXPECT_TRUE(text.contains("sound.wav: has no video")) << text.toStdString();
    // The good part must not be blamed. The test is sharp, since "silent.avi" does not contain
    // "a.avi".
    EXPECT_FALSE(text.contains("a.avi")) << text.toStdString();
    EXPECT_TRUE(OutputNames().empty());
    EXPECT_TRUE(Window->Controls().btnStart->isEnabled());
}

} // namespace
} // namespace lumavid

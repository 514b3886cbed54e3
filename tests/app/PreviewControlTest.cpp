// The main window's preview group driven through its controls: selecting a job opens it paused on
// its first picture, the buttons, slider and time text follow the player, the end rewinds, and
// list changes stop the player. SDL plays into its dummy audio driver.

#include "app/preview/PreviewControl.h"

#include "SliderDrag.h"
#include "app/ui/QtMainThread.h"
#include "app/window/MainControls.h"
#include "preview/widget/PlayerPanel.h"
#include "preview/widget/PreviewPlayer.h"
#include "support/MediaFixtures.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

// The view becomes the model's parent and so deletes it. Setting a model gives the view a new
// selection model, so this must run before a TPreviewControl is built on
// lvFiles->selectionModel().
QStandardItemModel* StandardModel(TMainControls& controls) {
    auto* model = new QStandardItemModel(0, 7, controls.lvFiles);
    controls.lvFiles->setModel(model);
    return model;
}

// A bare window with the main controls and a plain three-row model stands in for the program.
// Selecting a row makes the preview control ask the callback for that row's source and open it,
// and LastState follows the player's signal. The member order matters: the model is set before
// Preview takes the selection model, and Preview is destroyed before the widgets it drives.
class PreviewControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before any player exists, because SDL reads the variable when it opens its audio.
        qputenv("SDL_AUDIODRIVER", "dummy");
        Folder = new test::TTempFolder;
        // One description serves both files with only the length changed. 1.5 s lets a test play
        // to the end quickly, and 6 s leaves room to go on after a seek to 4 s.
        test::TMediaSpec spec;
        spec.Duration = 1.5;
        test::MakeMediaFile(Folder->File("clip.mkv"), spec);
        spec.Duration = 6;
        test::MakeMediaFile(Folder->File("long.mkv"), spec);
    }
    static void TearDownTestSuite() { delete Folder; }

    void SetUp() override {
        Window.resize(900, 600);
        Controls.PreviewGroup->setGeometry(10, 10, 320, 300);
        Model->setRowCount(3); // two jobs and the merged row
        Window.show();
        ASSERT_TRUE(Preview.Player().LoadAVLib("")) << Preview.Player().LastErrMsg().toStdString();
    }

    // Sets the current row and the selection together, as a click in the list does. Selecting the
    // row that is already selected changes nothing, so tests that open it again clear the
    // selection first.
    void Select(int row) {
        Controls.lvFiles->selectionModel()->setCurrentIndex(
            Model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Runs the event loop while waiting, so the player's signals can arrive. It returns at once if
    // the state already holds, so a wait proves a change only when LastState was something else
    // before.
    bool WaitForState(TPlayState state, int ms = 8000) {
        return QTest::qWaitFor([&] { return LastState == state; }, ms);
    }

    static inline test::TTempFolder* Folder = nullptr;
    QWidget Window;
    TMainControls Controls{&Window};
    // Rows without jobs: the view shows a plain model of its own.
    QStandardItemModel* Model = StandardModel(Controls);
    // Read when a row is opened, not when the fixture is built, so a test may change it before it
    // calls Select().
    std::string ClipName = "clip.mkv"; // the input of the job rows
    // Row 0 is a normal clip, row 1 the same file flagged as an image sequence, and row 2 has no
    // source.
    TPreviewControl Preview{*Controls.PreviewGroup, *Controls.lvFiles->selectionModel(),
                            [this](int row) -> std::optional<TPreviewControl::TRowSource> {
                                if (row == 2) return std::nullopt; // the merged row
                                return TPreviewControl::TRowSource{
                                    QString::fromStdString(Folder->File(ClipName)), row == 1};
                            }};
    TPlayState LastState = psStop;
    QMetaObject::Connection FStateSpy = QObject::connect(
        &Preview.Player(), &TPreviewPlayer::StateChanged, [this](TPlayState s) { LastState = s; });
};

TEST_F(PreviewControlTest, SelectedJobOpensPausedPlaysToTheEndAndRewinds) {
    Select(0);
    ASSERT_TRUE(WaitForState(psPause));
    // The picture may reach the panel after the paused state is reported, so it is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Preview.Panel().HasPicture(); }, 3000));
    EXPECT_FALSE(Controls.PreviewGroup->Placeholder->isVisible());
    EXPECT_TRUE(Controls.PreviewGroup->Play->isEnabled());
    EXPECT_FALSE(Controls.PreviewGroup->Pause->isEnabled());
    EXPECT_TRUE(Controls.PreviewGroup->Stop->isEnabled());
    EXPECT_TRUE(Controls.PreviewGroup->Position->isEnabled());
    // The slider counts whole seconds: 1.5 s gives a maximum of 1.
    EXPECT_EQ(Controls.PreviewGroup->Position->maximum(), 1);

    QTest::mouseClick(Controls.PreviewGroup->Play, Qt::LeftButton);
    ASSERT_TRUE(WaitForState(psResume));
    EXPECT_FALSE(Controls.PreviewGroup->Play->isEnabled());
    EXPECT_TRUE(Controls.PreviewGroup->Pause->isEnabled());
    // Waiting for a time past one second shows that playback really moves, so the pause awaited
    // next is the one at the end of the file.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Controls.PreviewGroup->Time->text().startsWith("00:00:01."); }, 5000))
        << Controls.PreviewGroup->Time->text().toStdString();
    // The end rewinds to the first picture and waits paused.
    ASSERT_TRUE(WaitForState(psPause));
    EXPECT_TRUE(Controls.PreviewGroup->Time->text().startsWith("00:00:00.0 / "));
    EXPECT_EQ(Controls.PreviewGroup->Position->value(), 0);
    EXPECT_TRUE(Controls.PreviewGroup->Play->isEnabled());
    EXPECT_TRUE(Preview.Player().Paused());
}

TEST_F(PreviewControlTest, StopThenPlayReopensTheFile) {
    Select(0);
    ASSERT_TRUE(WaitForState(psPause));
    QTest::mouseClick(Controls.PreviewGroup->Stop, Qt::LeftButton);
    ASSERT_TRUE(WaitForState(psStop));
    EXPECT_FALSE(Controls.PreviewGroup->Stop->isEnabled());
    EXPECT_FALSE(Controls.PreviewGroup->Pause->isEnabled());
    EXPECT_TRUE(Controls.PreviewGroup->Play->isEnabled());
    QTest::mouseClick(Controls.PreviewGroup->Play, Qt::LeftButton);
    // Play after Stop opens the file again and reports psPlay, while Play from the opening pause
    // reports psResume.
    ASSERT_TRUE(WaitForState(psPlay));
    EXPECT_FALSE(Controls.PreviewGroup->Play->isEnabled());
    EXPECT_TRUE(Controls.PreviewGroup->Pause->isEnabled());
}

TEST_F(PreviewControlTest, SliderSeeksAndPausedPictureFollows) {
    Select(0);
    ASSERT_TRUE(WaitForState(psPause));
    // The spy starts after the file has opened, so only positions reported from here on count.
    QSignalSpy positions(&Preview.Player(), &TPreviewPlayer::Position);
    // Position 1 is 1,000,000 µs. The wait accepts 900,000 and above, since the reported place
    // need not be exactly the second.
    Controls.PreviewGroup->Position->setValue(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !positions.isEmpty() && positions.last().at(0).toLongLong() >= 900000; },
        3000));
    qint64 pts = 0;
    EXPECT_FALSE(Preview.Player().CurrentFrame(pts).Empty());
    // Still paused, yet the picture is no longer the one from the start.
    EXPECT_GT(pts, 400000);
}

// Dragged to 4 s, playing or paused: the player goes on (or shows) from there, the slider and the
// time stay there, and the picture on screen is of that place.
TEST_F(PreviewControlTest, DraggedSliderKeepsItsPlace) {
    // Must come before Select(), which is when the name is read.
    ClipName = "long.mkv";
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        // On the second pass row 0 is still selected. Clearing it first makes the next Select() a
        // change that opens the file again.
        Controls.lvFiles->selectionModel()->clearSelection();
        Select(0);
        ASSERT_TRUE(WaitForState(psPause));
        ASSERT_EQ(Controls.PreviewGroup->Position->maximum(), 6);
        if (playing) {
            QTest::mouseClick(Controls.PreviewGroup->Play, Qt::LeftButton);
            ASSERT_TRUE(WaitForState(psResume));
        }
        test::DragSlider(Controls.PreviewGroup->Position, 4);
        // Time for a slider that jumps back to show itself. While playing, 600 ms on from 4 s
        // still reads 4.x, so the text check below holds.
        QTest::qWait(playing ? 600 : 300);
        EXPECT_GE(Controls.PreviewGroup->Position->value(), 4);
        // Paused, the time must stand at exactly 4.0, while during playback only the whole second
        // is fixed.
        EXPECT_TRUE(Controls.PreviewGroup->Time->text().startsWith(
            playing ? "00:00:04." : "00:00:04.0 / 00:00:06.0"))
            << Controls.PreviewGroup->Time->text().toStdString();
        EXPECT_EQ(Preview.Player().Paused(), !playing);
        EXPECT_EQ(LastState, playing ? psResume : psPause);
        qint64 pts = -1;
        EXPECT_FALSE(Preview.Player().CurrentFrame(pts).Empty());
        // From just below 4 s up to 5 s: a picture left over from before the drag would fall under
        // the lower bound.
        EXPECT_GE(pts, 3900000);
        EXPECT_LT(pts, 5000000);
    }
}

// The sequence flag lets the row open and show its picture, but the player's state must not enable
// the buttons as it does for a clip.
TEST_F(PreviewControlTest, ImageSequenceRowKeepsThePlayButtonsDisabled) {
    Select(1);
    ASSERT_TRUE(WaitForState(psPause));
    // Lets events that are still queued arrive, so a late update that enabled a button would be
    // seen.
    QTest::qWait(50);
    EXPECT_EQ(Preview.Player().Tag, 0);
    EXPECT_FALSE(Controls.PreviewGroup->Placeholder->isVisible());
    EXPECT_FALSE(Controls.PreviewGroup->Stop->isEnabled());
    EXPECT_FALSE(Controls.PreviewGroup->Play->isEnabled());
    EXPECT_FALSE(Controls.PreviewGroup->Pause->isEnabled());
}

// The merged row, no row, and removing or clearing rows: the player stops and the placeholder
// picture shows again.
TEST_F(PreviewControlTest, SelectionAndListChangesStopThePlayer) {
    // Row 0 is the open one in every case. Removing row 1 therefore shows that a change to another
    // row stops the player too.
    const std::function<void()> changes[] = {
        [&] { Select(2); },
        [&] { Controls.lvFiles->selectionModel()->clearSelection(); },
        [&] { Model->removeRow(1); },
        [&] { Model->clear(); },
    };
    for (const auto& change : changes) {
        // An earlier change has taken rows away, and the next one needs all three again.
        if (Model->rowCount() < 3) Model->setRowCount(3);
        Controls.lvFiles->selectionModel()->clearSelection();
        Select(0);
        ASSERT_TRUE(WaitForState(psPause));
        change();
        // LastState is psPause at this point, so reaching psStop must come from the change itself.
        EXPECT_TRUE(WaitForState(psStop, 2000));
        EXPECT_FALSE(Preview.Player().IsOpen());
        EXPECT_TRUE(Controls.PreviewGroup->Placeholder->isVisible());
    }
}

// Closing the window while a file plays: the group and its player go without waiting long, with
// the main thread serving hand-overs meanwhile (the GUI's dispatcher is installed).
TEST_F(PreviewControlTest, DestroyedWhilePlayingReturns) {
    TMainThreadDispatcherInstallation dispatcher;
    // The test builds its own window and controls so that it can destroy the preview at a chosen
    // moment, while the widgets it uses are still alive.
    QWidget window;
    TMainControls controls(&window);
    StandardModel(controls)->setRowCount(1);
    auto preview = std::make_unique<TPreviewControl>(
        *controls.PreviewGroup, *controls.lvFiles->selectionModel(),
        [](int) -> std::optional<TPreviewControl::TRowSource> {
            return TPreviewControl::TRowSource{QString::fromStdString(Folder->File("clip.mkv"))};
        });
    TPlayState state = psStop;
    QObject::connect(&preview->Player(), &TPreviewPlayer::StateChanged,
                     [&](TPlayState s) { state = s; });
    controls.lvFiles->selectRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state == psPause; }, 5000));
    QTest::mouseClick(controls.PreviewGroup->Play, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state == psResume; }, 5000));
    // Lets playback run for a moment, so the destruction meets a player at work and not one just
    // starting.
    QTest::qWait(150);
    // The check is that this call returns: if the player and the main thread waited for each
    // other, the test would hang here.
    preview.reset();
}

} // namespace
} // namespace lumavid

// The preview player of the main window as the user drives it: a job selected in the list, Play,
// the position slider dragged with the mouse, and a snapshot of the place reached.

#include "ProgramFolder.h"
#include "SliderDrag.h"
#include "app/list/ListCommands.h"
#include "app/ui/Messages.h"
#include "app/ui/QtMainThread.h"
#include "app/window/MainFrm.h"
#include "app/window/MainLayout.h"
#include "core/list/JobList.h"
#include "core/settings/OptionsFile.h"
#include "preview/widget/PreviewPlayer.h"
#include "support/MediaFixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

class PlayerInWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("SDL_AUDIODRIVER", "dummy"); }

    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid());
        test::LayOutProgramFolder(FProgram.path());
        const std::string clip = FProgram.path().toStdString() + "/long.mp4";
        test::TMediaSpec spec; // 10 s of 320 x 240 at a phone's odd rate, with sound
        spec.Duration = 10;
        spec.Width = 320;
        spec.Height = 240;
        spec.FrameRate = {90000, 2999};
        test::MakeMediaFile(clip, spec);
        Window = std::make_unique<TfrmMain>(FProgram.path() + "/");
        Window->show();
        QObject::connect(&Window->Preview().Player(), &TPreviewPlayer::StateChanged,
                         [this](TPlayState s) { State = s; });
        Window->ListCommands()->AddPaths({clip}, false);
        ASSERT_EQ(Window->JobList()->Count(), 1);
        Window->Controls().lvFiles->selectRow(0);
        ASSERT_TRUE(QTest::qWaitFor([this] { return State == psPause; }, 8000));
    }

    TMainThreadDispatcherInstallation Dispatcher;
    test::TTestHome FHome;
    QTemporaryDir FProgram;
    TMessageRecorder Messages;
    std::unique_ptr<TfrmMain> Window;
    TPlayState State = psStop;
};

// Playing or paused, the slider dragged to 4 s stays there, the time says so, playing goes on
// (or the paused picture is the one there), and the picture on screen is of that place.
TEST_F(PlayerInWindowTest, SeekingWithTheSliderKeepsThePlace) {
    TMainControls& c = Window->Controls();
    ASSERT_EQ(c.PreviewGroup->Position->maximum(), 10);
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        if (playing) {
            QTest::mouseClick(c.PreviewGroup->Play, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([this] { return State == psResume; }, 5000));
        }
        test::DragSlider(c.PreviewGroup->Position, 4);
        QTest::qWait(800);
        EXPECT_GE(c.PreviewGroup->Position->value(), 4);
        EXPECT_TRUE(c.PreviewGroup->Time->text().startsWith("00:00:04.") &&
                    c.PreviewGroup->Time->text().endsWith(" / 00:00:10.0"))
            << c.PreviewGroup->Time->text().toStdString();
        EXPECT_EQ(State, playing ? psResume : psPause);
        EXPECT_EQ(Window->Preview().Player().Paused(), !playing);
        qint64 pts = -1;
        EXPECT_FALSE(Window->Preview().Player().CurrentFrame(pts).Empty());
        EXPECT_GE(pts, 3999000);
        EXPECT_LT(pts, playing ? 5000000 : 4050000);
    }
}

} // namespace
} // namespace lumavid

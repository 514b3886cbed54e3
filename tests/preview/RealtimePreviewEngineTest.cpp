// The realtime preview against the real engine: two generated clips converted at once with the
// preview on; each task shows its frames in a tab, and every tab goes when the run is over.

#include "engine/component/FFmpegVCL.h"
#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegLoader.h"
#include "preview/realtime/Previewer.h"
#include "preview/realtime/RealtimePreview.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QTabWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace lumavid {
namespace {

// The engine converts on its own threads while this thread plays the UI: it pumps events and
// samples the tabs on each pass. What it saw is judged only after the run has ended, when the tabs
// are gone.
TEST(RealtimePreviewEngine, TwoRunningTasksGetTabsThatGoWhenTheRunEnds) {
    ASSERT_TRUE(GlobalLoader().Load(ConverterLibraries)) << GlobalLoader().LastErrMsg();
    test::TTempFolder folder;
    test::TMediaSpec spec;
    spec.Audio = false;
    spec.Duration = 3;
    test::MakeMediaFile(folder.File("a.mp4"), spec);
    test::MakeMediaFile(folder.File("b.mp4"), spec);

    TFFmpegVCL engine;
    for (const char* name : {"a", "b"}) {
        const int index = engine.AddTask(folder.File(std::string(name) + ".mp4"));
        ASSERT_GE(index, 0) << engine.LastErrMsg();
        // Gives ~tempa.avi and ~tempb.avi, the names the tabs are expected to carry in the final
        // comparison.
        const std::string working = std::string("~temp") + name + ".avi";
        ASSERT_TRUE(engine.SetOutputFile(index, folder.File(working), "vcodec=mpeg4"))
            << engine.LastErrMsg();
        engine.Tasks(index)->FfileName = working;
        engine.Tasks(index)->Converter().PreviewInterval = 20000;
        // Slowed down so that the test sees the tabs while the tasks run.
        engine.Tasks(index)->Events().PauseGate = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        };
    }
    // Atomic because the callback may run on an engine thread while the loop below reads the flag.
    std::atomic<bool> runOver{false};
    engine.SetOnTerminate([&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        // A negative index stands for the run as a whole; the end of a single task, index 0 or 1,
        // must not stop the loop.
        if (info.TaskIndex < 0) runOver = true;
    });

    QGroupBox group;
    // Declared after its parent, so it is destroyed first and the group never tries to delete an
    // object on the stack.
    QTabWidget pages(&group);
    pages.hide();
    TRealtimePreview preview(&pages, &group);
    preview.AttachTasks(engine);
    preview.SetEnabled(engine, true);
    engine.Start(2);

    std::set<QString> seen;
    bool painted = false;
    QElapsedTimer clock;
    clock.start();
    // The time limit turns a run that never reports its end into a failed assertion instead of an
    // endless loop.
    while (!runOver && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int i = 0; i < preview.TabCount(); ++i) {
            TPreviewer* tab = preview.Tab(i);
            seen.insert(tab->WorkingName());
            // A fixed size puts pixel (40, 30) at the centre, away from any black bars along the
            // edges.
            tab->resize(80, 60);
            const QImage shown = tab->grab().toImage();
            // Stays true once set: a single non-black centre in either tab, on any pass, is
            // enough.
            painted = painted || QColor(shown.pixel(40, 30)) != QColor(Qt::black);
        }
    }
    ASSERT_TRUE(runOver);
    // The flag can be set after the loop's last event pass, so closing work still queued for this
    // thread has to run before the tabs are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::set<QString>{"~tempa.avi", "~tempb.avi"}));
    EXPECT_TRUE(painted);
    EXPECT_EQ(preview.TabCount(), 0);
    // The group is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the pages themselves are hidden.
    EXPECT_FALSE(pages.isVisibleTo(&group));
}

// A wide picture converted for a tall tab keeps its shape: the stored picture is as wide as the
// tab and as high as the picture's shape makes it.
TEST(RealtimePreviewEngine, AWidePictureKeepsItsShapeInATallTab) {
    ASSERT_TRUE(GlobalLoader().Load(ConverterLibraries)) << GlobalLoader().LastErrMsg();
    test::TTempFolder folder;
    test::TMediaSpec spec;
    spec.Audio = false;
    spec.Width = 320;
    spec.Height = 180;
    test::MakeMediaFile(folder.File("wide.mp4"), spec);
    TFFmpegVCL engine;
    const int index = engine.AddTask(folder.File("wide.mp4"));
    ASSERT_GE(index, 0) << engine.LastErrMsg();
    ASSERT_TRUE(engine.SetOutputFile(index, folder.File("~temp.avi"), "vcodec=mpeg4"))
        << engine.LastErrMsg();
    engine.Tasks(index)->FfileName = "~temp.avi";
    engine.Tasks(index)->Converter().PreviewInterval = 0;
    engine.Tasks(index)->Events().PauseGate = [] { // slowed down: the test sees the tab
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    };
    std::atomic<bool> runOver{false};
    engine.SetOnTerminate([&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
        if (info.TaskIndex < 0) runOver = true;
    });

    QGroupBox group;
    QTabWidget pages(&group);
    // Much taller than the 16:9 clip: fitted by width, 320x180 becomes 120 by about 67, while
    // filling the area would give 120x300.
    pages.resize(120, 300);
    pages.hide();
    TRealtimePreview preview(&pages, &group);
    preview.AttachTasks(engine);
    preview.SetEnabled(engine, true);
    engine.Start(1);
    // A default QSize is empty, so if no picture was ever stored the check after the loop fails
    // before the division by the height.
    QSize stored;
    QElapsedTimer clock;
    clock.start();
    while (!runOver && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (preview.TabCount() > 0)
            preview.Tab(0)->Frame()->Paint([&](const TBitmap& picture) {
                // Overwritten on each pass, so the last picture seen is the one measured.
                stored = {picture.Width(), picture.Height()};
            });
    }
    ASSERT_TRUE(runOver);
    ASSERT_FALSE(stored.isEmpty());
    // Only an upper bound, since a tab inside the page control may be narrower than the control.
    EXPECT_LE(stored.width(), 120);
    // The tolerance covers rounding to whole pixels: 120x67 gives 1.791 against 1.778, whereas a
    // picture stretched to 120x300 would give 0.4.
    EXPECT_NEAR(double(stored.width()) / stored.height(), 320.0 / 180, 0.05);
}

} // namespace
} // namespace lumavid

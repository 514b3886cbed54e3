// The realtime preview tabs fed the way the engine feeds them: frames from converting threads,
// previewers closed when a task's run ends or the preview is switched off.

#include "preview/realtime/RealtimePreview.h"

#include "preview/realtime/MergePreview.h"
#include "preview/realtime/PreviewFrame.h"
#include "preview/realtime/Previewer.h"
#include "preview/widget/PictureView.h"

#include <QGroupBox>
#include <QTabWidget>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace lumavid {
namespace {

// A picture as the engine hands it to the realtime preview; Convertible false makes its
// conversion fail. It keeps the size it was last asked to fit in.
struct TTestPicture final : TPreviewSource {
    TBitmap Pixels;
    bool Convertible = true;
    mutable std::pair<int, int> Bound{-1, -1};
    bool CopyTo(TBitmap& target, int maxWidth, int maxHeight) const override {
        Bound = {maxWidth, maxHeight};
        if (!Convertible) return false;
        target = Pixels;
        return true;
    }
};

TTestPicture Picture(TColor colour, int width = 32, int height = 24) {
    TTestPicture picture;
    picture.Pixels.SetSize(width, height);
    picture.Pixels.Fill(colour);
    return picture;
}

TPreviewInfo Info(const TTestPicture& picture, int frame = 1) {
    TPreviewInfo info;
    info.Picture = &picture;
    info.FrameNumber = frame;
    info.PTS = frame * 40000;
    return info;
}

// A picture as the merge engine hands it over (phBitmap).
TPreviewInfo BitmapInfo(const TTestPicture& picture) {
    TPreviewInfo info;
    info.Bitmap = &picture.Pixels;
    return info;
}

QStringList TabTexts(const QTabWidget& pages) {
    QStringList texts;
    for (int i = 0; i < pages.count(); ++i)
        texts << pages.tabText(i);
    return texts;
}

class RealtimePreviewTest : public ::testing::Test {
protected:
    RealtimePreviewTest() : Pages(&Group), Preview(&Pages, &Group) {
        Group.resize(320, 240);
        Pages.resize(300, 220);
        Pages.hide();
    }

    // Tasks named ~temp0.mp4, ~temp1.mp4 …
    void AttachTasks(int count) {
        Events.resize(count);
        for (int i = 0; i < count; ++i)
            Preview.Attach(Events[i], QString("~temp%1.mp4").arg(i));
    }
    static void Settle() { QCoreApplication::processEvents(); }

    QGroupBox Group;
    QTabWidget Pages;
    TRealtimePreview Preview;
    std::vector<TConvertEvents> Events;
};

TEST_F(RealtimePreviewTest, TwentyTasksFromTheirOwnThreadsMakeTwentyTabsAndAllGo) {
    AttachTasks(20);
    std::vector<std::thread> threads;
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([this, i] {
            const TTestPicture picture = Picture(MakeColor(i * 10, 0, 0));
            for (int frame = 1; frame <= 5; ++frame)
                EXPECT_TRUE(Events[i].OnPreviewPaint(Info(picture, frame)));
        });
    for (auto& thread : threads)
        thread.join();
    Settle();
    ASSERT_EQ(Preview.TabCount(), 20);
    EXPECT_TRUE(Pages.isVisibleTo(&Group));
    QStringList numbers, hints;
    for (int i = 0; i < 20; ++i) {
        numbers << QString::number(i + 1);
        hints << Preview.Tab(i)->WorkingName();
    }
    EXPECT_EQ(TabTexts(Pages), numbers);
    hints.sort();
    EXPECT_EQ(hints.size(), 20);
    EXPECT_EQ(QSet<QString>(hints.begin(), hints.end()).size(), 20);

    threads.clear();
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([this, i] { Events[i].OnPreviewClosed(); });
    for (auto& thread : threads)
        thread.join();
    Settle();
    EXPECT_EQ(Preview.TabCount(), 0);
    EXPECT_FALSE(Pages.isVisibleTo(&Group));
}

TEST_F(RealtimePreviewTest, TabsCloseUpAndTheGroupShowsTheShownJob) {
    AttachTasks(3);
    Preview.SetJobNameLookup([](const QString& working) {
        return working == "~temp2.mp4" ? QString("movie_2.mp4") : QString();
    });
    const TTestPicture picture = Picture(MakeColor(0, 255, 0));
    for (auto& events : Events)
        ASSERT_TRUE(events.OnPreviewPaint(Info(picture)));
    Settle();
    ASSERT_EQ(TabTexts(Pages), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Group.title(), "movie_2.mp4"); // the last tab created is the shown one

    Events[0].OnPreviewClosed();
    Settle();
    EXPECT_EQ(TabTexts(Pages), (QStringList{"1", "2"}));
    EXPECT_EQ(Preview.Tab(0)->WorkingName(), "~temp1.mp4");
    Group.setTitle("before");
    Pages.setCurrentIndex(0); // a job the list does not know leaves the caption
    EXPECT_EQ(Group.title(), "before");
    Pages.setCurrentIndex(1);
    EXPECT_EQ(Group.title(), "movie_2.mp4");
}

// The picture keeps its shape: a wide one in a taller tab has black bars above and below.
TEST_F(RealtimePreviewTest, TabPaintsTheLastFrameInItsShape) {
    AttachTasks(1);
    const TTestPicture first = Picture(MakeColor(255, 0, 0), 17, 9);
    const TTestPicture second = Picture(MakeColor(0, 0, 255), 17, 9);
    ASSERT_TRUE(Events[0].OnPreviewPaint(Info(first, 1)));
    ASSERT_TRUE(Events[0].OnPreviewPaint(Info(second, 2)));
    Settle();
    ASSERT_EQ(Preview.TabCount(), 1);
    TPreviewer* tab = Preview.Tab(0);
    const QImage shown = tab->grab().toImage();
    // Wider than the tab's shape: the picture fills the width, centred between two bars.
    const int w = shown.width(), h = shown.height(), bar = (h - w * 9 / 17) / 2;
    ASSERT_GT(bar, 4);
    for (const QPoint p : {QPoint(1, h / 2), QPoint(w / 2, h / 2), QPoint(w - 2, h / 2),
                           QPoint(w / 2, bar + 2), QPoint(w / 2, h - bar - 3)})
        EXPECT_EQ(QColor(shown.pixel(p)), QColor(0, 0, 255)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(1, 1), QPoint(w / 2, bar - 3), QPoint(w / 2, h - bar + 2)})
        EXPECT_EQ(QColor(shown.pixel(p)), QColor(Qt::black)) << p.x() << "," << p.y();
    EXPECT_EQ(tab->Frame()->FrameNumber(), 2);
}

// Frames are converted at the size the tabs are shown at: the page control's before the first
// tab is laid out.
TEST_F(RealtimePreviewTest, FramesAreConvertedAtTheTabsSize) {
    AttachTasks(2);
    const TTestPicture picture = Picture(MakeColor(1, 2, 3));
    ASSERT_TRUE(Events[0].OnPreviewPaint(Info(picture)));
    EXPECT_EQ(picture.Bound, std::make_pair(300, 220));
    Settle();
    ASSERT_EQ(Preview.TabCount(), 1);
    Group.show();
    Preview.Tab(0)->resize(100, 80);
    ASSERT_TRUE(Events[1].OnPreviewPaint(Info(picture)));
    EXPECT_EQ(picture.Bound, std::make_pair(100, 80));
    Preview.Tab(0)->resize(0, 5); // squeezed: still a picture a scaler can make
    ASSERT_TRUE(Events[1].OnPreviewPaint(Info(picture)));
    EXPECT_EQ(picture.Bound, std::make_pair(32, 32));
}

// A task that ends (or whose preview is switched off) before its first frame was shown leaves no
// tab; switching the preview on again gives it a new one with its next frame.
TEST_F(RealtimePreviewTest, ClosedPreviewerPaintsNothingAndReopensWithTheNextFrame) {
    AttachTasks(1);
    const TTestPicture picture = Picture(MakeColor(9, 9, 9));
    ASSERT_TRUE(Events[0].OnPreviewPaint(Info(picture)));
    Events[0].OnPreviewClosed(); // before the UI ran the hand-over
    Settle();
    EXPECT_EQ(Preview.TabCount(), 0);

    ASSERT_TRUE(Events[0].OnPreviewPaint(Info(picture, 2)));
    Settle();
    EXPECT_EQ(Preview.TabCount(), 1);

    Preview.DetachAll();
    EXPECT_EQ(Preview.TabCount(), 0);
    EXPECT_FALSE(Events[0].OnPreviewPaint(Info(picture, 3)));
    Events[0].OnPreviewClosed();
    Settle();
    EXPECT_EQ(Preview.TabCount(), 0);
}

// The converting thread never waits while the UI paints: that frame is skipped instead.
TEST(PreviewFrame, StoringNeverWaitsForAPaintAndAClosedFrameRefuses) {
    TPreviewFrame frame;
    const TTestPicture picture = Picture(MakeColor(1, 2, 3));
    EXPECT_EQ(frame.PaintFrame(Info(picture), 0, 0), TPreviewFrame::TStored::StoredFirst);
    EXPECT_EQ(frame.PaintFrame(Info(picture, 2), 0, 0), TPreviewFrame::TStored::Stored);
    frame.FrameShown();
    EXPECT_EQ(frame.PaintFrame(Info(picture, 3), 0, 0), TPreviewFrame::TStored::StoredFirst);

    TPreviewFrame::TStored during{};
    ASSERT_TRUE(frame.Paint([&](const TBitmap& shown) {
        EXPECT_EQ(shown.Pixel(0, 0), MakeColor(1, 2, 3));
        auto store =
            std::async(std::launch::async, [&] { return frame.PaintFrame(Info(picture), 0, 0); });
        ASSERT_EQ(store.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        during = store.get();
    }));
    EXPECT_EQ(during, TPreviewFrame::TStored::Skipped);

    // A picture that cannot be converted is skipped and leaves nothing to paint.
    TTestPicture broken = picture;
    broken.Convertible = false;
    frame.FrameShown();
    EXPECT_EQ(frame.PaintFrame(Info(broken), 0, 0), TPreviewFrame::TStored::Skipped);
    EXPECT_FALSE(frame.Paint([](const TBitmap&) { FAIL(); }));

    frame.Close();
    EXPECT_EQ(frame.PaintFrame(Info(picture), 0, 0), TPreviewFrame::TStored::Closed);
    EXPECT_FALSE(frame.Paint([](const TBitmap&) { FAIL(); }));
}

TEST(MergePreview, KeepsACopyOfTheLastPictureFromAnyThread) {
    QWidget box;
    TPictureView image(&box);
    image.hide();
    box.show();
    TMergePreview merge(&image);
    merge.PreviewBitmap(TPreviewInfo{}); // no picture yet: the view stays hidden
    EXPECT_FALSE(image.isVisible());
    {
        const TTestPicture picture = Picture(MakeColor(0, 128, 255), 8, 6);
        merge.PreviewBitmap(BitmapInfo(picture));
    } // the engine's bitmap is gone; the image keeps its copy
    EXPECT_EQ(QColor(image.Picture().pixel(3, 3)), QColor(0, 128, 255));
    EXPECT_TRUE(image.isVisible());

    std::thread([&] {
        const TTestPicture picture = Picture(MakeColor(255, 255, 0), 4, 4);
        merge.PreviewBitmap(BitmapInfo(picture));
    }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(image.Picture().size(), QSize(4, 4));
    merge.PreviewBitmap(TPreviewInfo{}); // no picture: the last one stays
    EXPECT_EQ(image.Picture().size(), QSize(4, 4));
}

} // namespace
} // namespace lumavid

// The realtime preview of a merge as a person watches it: two wide clips joined into one file,
// the merge's picture drawn in its own shape in the preview box, whatever the box's shape.

#include "app/run/MergeMode.h"
#include "app/window/MainControls.h"
#include "e2e/UserSession.h"
#include "preview/widget/PictureView.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <algorithm>

namespace lumavid::e2e {
namespace {

// The smallest rectangle holding every pixel that is not (nearly) black: the drawn picture
// without the bars around it.
QRect PictureArea(const QImage& shot) {
    QRect area;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 24)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

using MergePreviewTest = TUserSession;

TEST_F(MergePreviewTest, TheMergedPictureKeepsTheClipsShapeInThePreviewBox) {
    test::TMediaSpec wide = PhoneClip(3.0);
    wide.Width = 346; // 2.44 : 1, far wider than the box the preview is drawn in
    wide.Height = 142;
    const std::string first = MakeInput("wide one.mp4", wide);
    const std::string second = MakeInput("wide two.mkv", wide);

    Window();
    ChooseProfile("MP4", "MP4 H.264 Original Size");
    AddFiles({first, second});
    ASSERT_EQ(RowCount(), 2);
    Click(Window().Controls().chkMergeAll);
    ASSERT_TRUE(WaitUntil([&] { return RowCount() == 3; }, 5000));

    Click(Window().Controls().btnStart);
    TMainControls& c = Window().Controls();
    QWidget* image = c.ImageMerge;
    QRect drawn;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!Window().MergeMode()->Merging() || !image->isVisible()) return false;
            drawn = PictureArea(image->grab().toImage());
            return !drawn.isEmpty();
        },
        120000))
        << "no merge picture was drawn while merging; " << BoxTexts().join(" | ").toStdString();
    EXPECT_TRUE(c.gbFramePreview1->isVisible());
    EXPECT_NEAR(drawn.height(), drawn.width() * double(wide.Height) / wide.Width, 2.0)
        << drawn.width() << " x " << drawn.height() << " in a box of " << image->width() << " x "
        << image->height();
    ASSERT_TRUE(WaitUntil([&] { return !Window().MergeMode()->Merging(); }, 120000));
}

} // namespace
} // namespace lumavid::e2e

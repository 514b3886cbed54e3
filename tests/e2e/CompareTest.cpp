// "Compare" in "Output settings" as a person uses it: a few seconds of a phone clip encoded with
// the dialog's settings, shown beside the source, again after a change, stopped by moving on.

#include "app/edit/CompareArea.h"
#include "app/edit/CompareView.h"
#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "e2e/UserSession.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <cstdlib>

namespace lumavid::e2e {
namespace {

// Where the compares make their private folders while a test runs.
class TTemporaryFolderOf {
public:
    explicit TTemporaryFolderOf(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) FOld = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TTemporaryFolderOf() {
        if (FOld)
            setenv("TMPDIR", FOld->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> FOld;
};

class CompareTest : public TUserSession {
protected:
    // Works the edit dialog of the first row with answer.
    void EditFirstRow(const std::function<void(TfrmOption&)>& answer) {
        SelectRow(0);
        bool answered = false;
        OnDialog([&](QDialog& dialog) {
            auto* edit = qobject_cast<TfrmOption*>(&dialog);
            if (edit == nullptr || answered) return;
            answered = true;
            answer(*edit);
            if (dialog.isVisible()) QTest::mouseClick(edit->Controls().btnCancel, Qt::LeftButton);
        });
        Click(Window().Controls().btnEdit);
        ASSERT_TRUE(WaitUntil([&] { return answered; }));
        OnDialog(nullptr);
    }

    // Presses Compare and waits for its end; false when it did not end in time.
    static bool CompareAndWait(TCompareArea& compare) {
        QTest::mouseClick(compare.btnCompare, Qt::LeftButton);
        EXPECT_TRUE(compare.Running());
        EXPECT_TRUE(compare.pbCompare->isVisible());
        return QTest::qWaitFor([&] { return !compare.Running(); }, 120000);
    }
};

TEST_F(CompareTest, CompareShowsSourceAndResultAndFollowsTheSettings) {
    const std::string clip = MakeInput("phone.mp4", PhoneClip(6));
    const std::string temporary = Temp.File("tmp");
    std::filesystem::create_directory(temporary);
    const TTemporaryFolderOf temporaryFolder(temporary);
    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({clip});
    ASSERT_EQ(RowCount(), 1);

    EditFirstRow([&](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        TCompareArea& compare = dialog.CompareArea();
        ASSERT_TRUE(compare.btnCompare->isEnabled());
        c.trcPreview->setValue(c.trcPreview->maximum() / 2); // the picture at about 3 s
        ASSERT_TRUE(CompareAndWait(compare));
        ASSERT_NE(compare.Result(), nullptr) << compare.lblCompare->text().toStdString();
        const double first = compare.Result()->Score;
        EXPECT_GT(first, 0.5);
        EXPECT_LE(first, 1.0);
        EXPECT_TRUE(compare.lblCompare->text().contains("about"))
            << compare.lblCompare->text().toStdString();
        EXPECT_TRUE(compare.lblCompare->text().contains("MB"));
        EXPECT_EQ(compare.PreviewStack->currentWidget(), compare.CompareView);
        const QImage& source = compare.CompareView->Source();
        const QImage& result = compare.CompareView->Result();
        ASSERT_FALSE(source.isNull());
        ASSERT_FALSE(result.isNull());
        EXPECT_EQ(source.size(), result.size());
        EXPECT_EQ(result.size(), QSize(640, 480)); // the profile's picture
        EXPECT_TRUE(Names(temporary).empty());

        // Split view: the line follows the pointer.
        QTest::mouseClick(compare.chkCompareSplit, Qt::LeftButton);
        EXPECT_TRUE(compare.CompareView->Split());
        QTest::mousePress(
            compare.CompareView, Qt::LeftButton, {},
            QPoint(compare.CompareView->width() / 4, compare.CompareView->height() / 2));
        EXPECT_LT(compare.CompareView->SplitPosition(), 0.4);

        // A crop of a third of the picture scaled back to the profile's size is far from the
        // source: a new result, and a lower score.
        QTest::mouseClick(c.chkCrop, Qt::LeftButton);
        c.edtCropLeft->setText("108");
        ASSERT_TRUE(CompareAndWait(compare));
        ASSERT_NE(compare.Result(), nullptr) << compare.lblCompare->text().toStdString();
        EXPECT_LT(compare.Result()->Score, first - 0.01);
        EXPECT_EQ(compare.CompareView->Result().size(), QSize(640, 480));

        // Settings the encoder refuses: the engine's reason, and no picture of the result before.
        c.edtCropLeft->setText("4000");
        ASSERT_TRUE(CompareAndWait(compare));
        EXPECT_EQ(compare.Result(), nullptr);
        EXPECT_TRUE(compare.lblCompare->text().startsWith("Compare failed: "))
            << compare.lblCompare->text().toStdString();
        EXPECT_GT(compare.lblCompare->text().size(), QString("Compare failed: ").size() + 5);
        EXPECT_EQ(compare.PreviewStack->currentWidget(), c.imgPreview);
        c.edtCropLeft->setText("0");

        // Moving to another picture stops an encode under way, as does its Stop button.
        QTest::mouseClick(compare.btnCompare, Qt::LeftButton);
        ASSERT_TRUE(compare.Running());
        QTest::mouseClick(c.btnNextFrame, Qt::LeftButton);
        EXPECT_FALSE(compare.Running());
        EXPECT_EQ(compare.Result(), nullptr);
        EXPECT_EQ(compare.PreviewStack->currentWidget(), c.imgPreview);
        QTest::mouseClick(compare.btnCompare, Qt::LeftButton);
        ASSERT_TRUE(compare.Running());
        QTest::mouseClick(compare.btnCompareStop, Qt::LeftButton);
        EXPECT_FALSE(compare.Running());
        EXPECT_EQ(compare.lblCompare->text(), "Compare stopped.");
        QTest::qWait(200); // a late end of a stopped compare shows nothing
        EXPECT_EQ(compare.Result(), nullptr);
        EXPECT_TRUE(Names(temporary).empty());

        // Closing the dialog while a compare encodes.
        QTest::mouseClick(compare.btnCompare, Qt::LeftButton);
        ASSERT_TRUE(compare.Running());
    });
    EXPECT_TRUE(Names(temporary).empty());
    EXPECT_TRUE(Names(OutputFolder()).empty());
}

TEST_F(CompareTest, AnInputWithoutVideoHasNothingToCompare) {
    test::TMediaSpec tone;
    tone.Video = false;
    tone.Duration = 2;
    const std::string song = MakeInput("song.wav", tone);
    Window();
    AddFiles({song});
    ASSERT_EQ(RowCount(), 1);
    EditFirstRow([](TfrmOption& dialog) {
        TCompareArea& compare = dialog.CompareArea();
        EXPECT_FALSE(compare.btnCompare->isEnabled());
        EXPECT_EQ(compare.lblCompare->text(), "This input has no video to compare.");
    });
}

} // namespace
} // namespace lumavid::e2e

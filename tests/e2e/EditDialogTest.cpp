// "Output settings" as a person uses it: opened with the Edit button of the list, or by adding a
// file in wizard mode, and worked through its own buttons.

#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "e2e/UserSession.h"

#include <QTest>

namespace lumavid::e2e {
namespace {

using EditDialogTest = TUserSession;

void Press(QWidget* widget, int times = 1) {
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(widget, Qt::LeftButton);
}

// At 25 pictures a second one step is 40 ms. 20 steps put the start at 0.8 s, and 40 more reach
// picture 60, the end at 2.4 s, which leaves a clip of 1.6 s.
TEST_F(EditDialogTest, ATrimSetWithTheFrameButtonsIsConvertedAndShownAgainTicked) {
    test::TMediaSpec phone; // 4 s at 25 pictures a second, 320 x 240, sound at 48 kHz
    phone.Width = 320;
    phone.Height = 240;
    phone.Duration = 4;
    phone.SampleRate = 48000;
    const std::string clip = MakeInput("beach.mp4", phone);
    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({clip});
    ASSERT_EQ(RowCount(), 1);
    SelectRow(0);

    bool trimmed = false;
    OnDialog([&](QDialog& dialog) {
        auto* edit = qobject_cast<TfrmOption*>(&dialog);
        // Other dialogs, and further calls for this one, pass through untouched. The flag is set
        // before the clicks, so a call made while they are being handled cannot repeat them and
        // move the trim.
        if (edit == nullptr || trimmed) return;
        trimmed = true;
        TOptionControls& c = edit->Controls();
        EXPECT_TRUE(c.btnSettings->isVisible()); // the profile editor is at hand
        Press(c.btnNextFrame, 20);
        Press(c.btnStartTime);
        // These steps count on from the start mark, not from the beginning of the clip.
        Press(c.btnNextFrame, 40);
        Press(c.btnEndTime);
        // The click toggles the box, so it has to be off until now for the reopened dialog to show
        // it ticked.
        Press(c.chkCutClip);
        Press(c.btnOk);
    });
    Click(Window().Controls().btnEdit);
    ASSERT_TRUE(WaitUntil([&] { return trimmed; }));
    // The list drops the fraction: 1.6 s reads 00:01, not 00:02.
    EXPECT_EQ(Cell(0, 1), "00:01"); // the clip's 1.6 s

    bool reopened = false;
    OnDialog([&](QDialog& dialog) {
        auto* edit = qobject_cast<TfrmOption*>(&dialog);
        if (edit == nullptr || reopened) return;
        reopened = true;
        TOptionControls& c = edit->Controls();
        EXPECT_EQ(c.edtStartTime->text(), "00:00:00.800");
        EXPECT_EQ(c.edtEndTime->text(), "00:00:02.400");
        EXPECT_TRUE(c.chkCutClip->isEnabled());
        EXPECT_TRUE(c.chkCutClip->isChecked());
        // Cancel leaves the trim as the first dialog stored it, so the run below converts what OK
        // accepted.
        Press(c.btnCancel);
    });
    Click(Window().Controls().btnEdit);
    ASSERT_TRUE(WaitUntil([&] { return reopened; }));
    // Removes the handler, which refers to a local variable, before the run brings up its own
    // messages.
    OnDialog(nullptr);

    ASSERT_TRUE(StartAndWait());
    const std::vector<std::string> names = FinalNames(OutputFolder());
    ASSERT_EQ(names, std::vector<std::string>{"beach.mp4"});
    const test::TMediaFacts facts = test::ReadMediaFacts(OutputFolder() + "/beach.mp4");
    EXPECT_NEAR(double(facts.Duration) / 1e6, 1.6, 0.04); // end - start, a picture of slack
}

TEST_F(EditDialogTest, InWizardModeEachAddedFileOpensItsOutputSettings) {
    // Both options are stored before the window is first asked for, so that it starts in wizard
    // mode.
    SetOption("Options", "RunMode", "2");
    SetOption("Options", "ShowRunMode", "0");
    const std::string clip = MakeInput("street.mp4");
    Window();
    bool shown = false;
    OnDialog([&](QDialog& dialog) {
        auto* edit = qobject_cast<TfrmOption*>(&dialog);
        if (edit == nullptr || shown) return;
        shown = true;
        TOptionControls& c = edit->Controls();
        EXPECT_TRUE(edit->WizardMode());
        EXPECT_TRUE(c.edOutPath->isVisible());
        Press(c.btnNext);
        Press(c.btnOk);
    });
    AddFiles({clip});
    // Checked without waiting: the dialog has to be opened and answered before AddFiles returns.
    EXPECT_TRUE(shown);
    // The file is listed once, after OK has closed the wizard.
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "street.mp4");
}

} // namespace
} // namespace lumavid::e2e

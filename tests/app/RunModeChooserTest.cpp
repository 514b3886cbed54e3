// The run-mode chooser: what it shows, how a choice is made and what it hands back.

#include "app/settings/RunModeChooser.h"

#include "core/settings/Language.h"

#include <QTest>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

TEST(RunModeChooserTest, ShowsTheCurrentModeAndTheLanguageTexts) {
    LoadLanguageFile(LUMAVID_SOURCE_DIR "/data/Languages/En.lang");
    // The constructor argument is the running mode, 1 or 2, and decides which radio button starts
    // checked.
    TRunModeChooser standard(1);
    EXPECT_EQ(standard.windowTitle(), "Lumavid - Running Mode");
    EXPECT_EQ(standard.size(), QSize(450, 217));
    EXPECT_TRUE(standard.RadioButton1->isChecked());
    EXPECT_EQ(standard.chkNextTime->text(), "Do not show next time");
    EXPECT_EQ(standard.btnOK->text(), "OK");
    EXPECT_FALSE(standard.Image1->pixmap().isNull());
    EXPECT_FALSE(standard.Image2->pixmap().isNull());

    TRunModeChooser wizard(2);
    EXPECT_TRUE(wizard.RadioButton2->isChecked());
    EXPECT_FALSE(wizard.RadioButton1->isChecked());
}

TEST(RunModeChooserTest, APressOnAPictureChoosesItsModeAndEveryCloseHandsItBack) {
    TRunModeChooser chooser(1);
    chooser.show();
    // A press without a release is enough to choose the mode.
    QTest::mousePress(chooser.Image2, Qt::LeftButton);
    EXPECT_TRUE(chooser.RadioButton2->isChecked());
    chooser.chkNextTime->setChecked(true);
    chooser.close(); // by the window's close, not OK
    EXPECT_EQ(chooser.Choice().RunMode, 2);
    // The box reads "Do not show next time", so the value handed back is its inverse: ticked gives
    // ShowRunMode false.
    EXPECT_FALSE(chooser.Choice().ShowRunMode);

    // The same object is shown again and still holds mode 2 and the ticked box, so the second half
    // has to undo both before OK is pressed.
    chooser.show();
    QTest::mousePress(chooser.Image1, Qt::LeftButton);
    EXPECT_FALSE(chooser.RadioButton2->isChecked());
    chooser.chkNextTime->setChecked(false);
    chooser.btnOK->click();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.Choice().RunMode, 1);
    EXPECT_TRUE(chooser.Choice().ShowRunMode);
}

} // namespace
} // namespace lumavid

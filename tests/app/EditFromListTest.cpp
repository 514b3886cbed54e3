// "Output settings" as the main window opens it: Edit from the list (its menu entry) and, in
// wizard mode, every file added. The dialog is answered through its own buttons.

#include "ProgramFolder.h"
#include "ProgramSettingsChange.h"
#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "app/list/ListCommands.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/run/ConversionDriver.h"
#include "app/ui/Messages.h"
#include "app/ui/QtMainThread.h"
#include "app/window/MainFrm.h"
#include "app/window/MainLayout.h"
#include "core/jobs/JobRecord.h"
#include "core/list/JobList.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileLookup.h"
#include "core/settings/AppPaths.h"
#include "core/settings/OptionsFile.h"
#include "support/MediaFixtures.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

// Answers the next edit dialog the program shows (it runs its own event loop meanwhile); a
// dialog still open after the answer is cancelled.
class TEditDialogAnswer {
public:
    explicit TEditDialogAnswer(std::function<void(TfrmOption&)> answer)
        : FAnswer(std::move(answer)) {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TfrmOption*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            FTimer.stop();
            Answered = true;
            FAnswer(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        FTimer.start();
    }
    bool Answered = false;

private:
    std::function<void(TfrmOption&)> FAnswer;
    QTimer FTimer;
};

void Click(QWidget* widget, int times = 1) {
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(widget, Qt::LeftButton);
}

class EditFromListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid());
        test::LayOutProgramFolder(FProgram.path());
        Clip = FProgram.path().toStdString() + "/clip.mp4";
        test::TMediaSpec spec;
        spec.Duration = 4;
        spec.Audio = false;
        test::MakeMediaFile(Clip, spec);
    }

    std::unique_ptr<TfrmMain> CreateWindow() {
        auto window = std::make_unique<TfrmMain>(FProgram.path() + "/");
        // Nothing opens when a run is over.
        test::ChangeProgramSettings(*window, [&](TProgramSettings& s) { s.AfterDone = 0; });
        window->show();
        return window;
    }

    TMainThreadDispatcherInstallation Dispatcher; // the engine hands its events to this thread
    test::TTestHome FHome;
    QTemporaryDir FProgram;
    std::string Clip;
    TMessageRecorder FMessages;
};

// The clip the user sets with the frame buttons is what the job keeps, what the dialog shows when
// the job is edited again, and what the conversion writes; the profile editor's button is there.
TEST_F(EditFromListTest, TrimSetInTheDialogIsShownAgainAndConverted) {
    auto window = CreateWindow();
    window->ListCommands()->AddPaths({Clip}, false);
    ASSERT_EQ(window->JobList()->Count(), 1);
    window->Controls().lvFiles->selectRow(0);

    TEditDialogAnswer trim([](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        EXPECT_TRUE(c.btnSettings->isVisible());
        Click(c.btnNextFrame, 20);
        Click(c.btnStartTime);
        Click(c.btnNextFrame, 40);
        Click(c.btnEndTime);
        Click(c.chkCutClip);
        Click(c.btnOk);
    });
    window->Menus().menuEdit->trigger();
    ASSERT_TRUE(trim.Answered);
    const TOutFileSet& record = window->JobList()->Record(0);
    EXPECT_EQ(record.TrimStart, 800000);
    EXPECT_EQ(record.TrimEnd, 2400000);
    EXPECT_TRUE(record.TrimOn);
    EXPECT_EQ(window->JobList()->Row(0).SubItems[0], "00:01"); // the clip's 1.6 s

    TEditDialogAnswer reopen([](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        EXPECT_EQ(c.edtStartTime->text(), "00:00:00.800");
        EXPECT_EQ(c.edtEndTime->text(), "00:00:02.400");
        EXPECT_TRUE(c.chkCutClip->isEnabled());
        EXPECT_TRUE(c.chkCutClip->isChecked());
        EXPECT_EQ(c.trcPreview->value(), 20);
        dialog.reject();
    });
    window->Menus().menuEdit->trigger();
    EXPECT_TRUE(reopen.Answered);
    EXPECT_TRUE(window->JobList()->Record(0).TrimOn);

    const std::string output =
        window->JobList()->OutputFolder() + "/" + window->JobList()->Row(0).SubItems[siOutput];
    window->Controls().btnStart->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->Driver()->State() == TDriverState::Idle; }, 120000));
    const double seconds = double(test::ReadMediaFacts(output).Duration) / 1e6;
    EXPECT_NEAR(seconds, 1.6, 0.04); // end - start, one picture of slack
    EXPECT_TRUE(FMessages.Messages().empty());
}

// On the Other page the user ticks "Normalise loudness" and picks the broadcast target: the job
// keeps both, and the dialog shows them when the job is edited again.
TEST_F(EditFromListTest, LoudnessChosenOnTheOtherPageReachesTheJob) {
    auto window = CreateWindow();
    window->ListCommands()->AddPaths({Clip}, false);
    ASSERT_EQ(window->JobList()->Count(), 1);
    window->Controls().lvFiles->selectRow(0);

    TEditDialogAnswer choose([](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        c.PageControl->setCurrentIndex(opOthers);
        EXPECT_FALSE(c.chkNormaliseLoudness->isChecked());
        EXPECT_FALSE(c.cbxLoudnessTarget->isEnabled());
        EXPECT_EQ(c.cbxLoudnessTarget->currentText(), "-16 LUFS");
        Click(c.chkNormaliseLoudness);
        ASSERT_TRUE(c.cbxLoudnessTarget->isEnabled());
        c.cbxLoudnessTarget->setFocus();
        QTest::keyClick(c.cbxLoudnessTarget, Qt::Key_Down);
        EXPECT_EQ(c.cbxLoudnessTarget->currentText(), "-23 LUFS (broadcast)");
        Click(c.btnOk);
    });
    window->Menus().menuEdit->trigger();
    ASSERT_TRUE(choose.Answered);
    const TOutFileSet& record = window->JobList()->Record(0);
    EXPECT_TRUE(record.NormaliseLoudness);
    EXPECT_EQ(record.LoudnessTarget, kBroadcastLoudnessTarget);

    TEditDialogAnswer reopen([](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        EXPECT_TRUE(c.chkNormaliseLoudness->isChecked());
        EXPECT_TRUE(c.cbxLoudnessTarget->isEnabled());
        EXPECT_EQ(c.cbxLoudnessTarget->currentText(), "-23 LUFS (broadcast)");
        dialog.reject();
    });
    window->Menus().menuEdit->trigger();
    EXPECT_TRUE(reopen.Answered);
    EXPECT_TRUE(FMessages.Messages().empty());
}

// "Copy streams that already fit" on the Other page is ticked for a new job; untick it and the
// job encodes every stream, and the dialog shows it unticked when the job is edited again.
TEST_F(EditFromListTest, CopyBoxOnTheOtherPageReachesTheJob) {
    auto window = CreateWindow();
    window->ListCommands()->AddPaths({Clip}, false);
    ASSERT_EQ(window->JobList()->Count(), 1);
    EXPECT_TRUE(window->JobList()->Record(0).CopyFittingStreams);
    window->Controls().lvFiles->selectRow(0);

    TEditDialogAnswer untick([](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        c.PageControl->setCurrentIndex(opOthers);
        EXPECT_EQ(c.chkCopyFittingStreams->text(), "Copy streams that already fit");
        EXPECT_TRUE(c.chkCopyFittingStreams->isChecked());
        c.chkCopyFittingStreams->setFocus();
        QTest::keyClick(c.chkCopyFittingStreams, Qt::Key_Space);
        EXPECT_FALSE(c.chkCopyFittingStreams->isChecked());
        Click(c.btnOk);
    });
    window->Menus().menuEdit->trigger();
    ASSERT_TRUE(untick.Answered);
    EXPECT_FALSE(window->JobList()->Record(0).CopyFittingStreams);
    EXPECT_EQ(window->JobList()->Row(0).CopiedStreams, "");

    TEditDialogAnswer reopen([](TfrmOption& dialog) {
        EXPECT_FALSE(dialog.Controls().chkCopyFittingStreams->isChecked());
        dialog.reject();
    });
    window->Menus().menuEdit->trigger();
    EXPECT_TRUE(reopen.Answered);
    EXPECT_TRUE(FMessages.Messages().empty());
}

// On the Other page the user types a target size in megabytes: the job keeps it in bytes and the
// dialog shows it again. A target that the audio alone would fill is refused with the reason, on
// the Other page, and the dialog stays open until the size is raised.
TEST_F(EditFromListTest, TargetSizeTypedOnTheOtherPageReachesTheJob) {
    const std::string talk = FProgram.path().toStdString() + "/talk.mp4";
    test::TMediaSpec spec;
    spec.Duration = 4; // 64 kB of audio at the profile's 128 kbit/s
    test::MakeMediaFile(talk, spec);
    auto window = CreateWindow();
    window->ListCommands()->AddPaths({talk}, false);
    ASSERT_EQ(window->JobList()->Count(), 1);
    window->Controls().lvFiles->selectRow(0);

    TEditDialogAnswer type([this](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        c.PageControl->setCurrentIndex(opOthers);
        EXPECT_EQ(c.edtTargetSize->text(), "");
        QTest::keyClicks(c.edtTargetSize, "0.06");
        Click(c.btnOk);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(c.PageControl->currentIndex(), opOthers);
        ASSERT_EQ(FMessages.Messages().size(), 1u);
        EXPECT_TRUE(FMessages.Messages()[0].Text.contains("the audio alone ("))
            << FMessages.Messages()[0].Text.toStdString();
        c.edtTargetSize->clear();
        QTest::keyClicks(c.edtTargetSize, "1,5x");
        EXPECT_EQ(c.edtTargetSize->text(), "1,5"); // only a number is taken
        Click(c.btnOk);
        EXPECT_FALSE(dialog.isVisible());
    });
    window->Menus().menuEdit->trigger();
    ASSERT_TRUE(type.Answered);
    EXPECT_EQ(window->JobList()->Record(0).TargetSizeBytes, 1500000);

    TEditDialogAnswer reopen([](TfrmOption& dialog) {
        EXPECT_EQ(dialog.Controls().edtTargetSize->text(), "1.5");
        dialog.reject();
    });
    window->Menus().menuEdit->trigger();
    EXPECT_TRUE(reopen.Answered);
}

// On the Other page the user ticks "Quality target" and types an SSIM: the job (of an H.264
// profile, whose encoder has a constant-quality mode) keeps both.
TEST_F(EditFromListTest, QualityTargetChosenOnTheOtherPageReachesTheJob) {
    auto window = CreateWindow();
    TProfileSelectors& selectors = *window->ProfileSelectors();
    const TProfileRef* h264 = TProfileIndex(selectors.Catalogue()).Find("MP4/MP4 H.264 640x480");
    ASSERT_NE(h264, nullptr);
    selectors.SelectCategory(h264->Category);
    selectors.SelectItem(h264->Item);
    window->ListCommands()->AddPaths({Clip}, false);
    ASSERT_EQ(window->JobList()->Count(), 1);
    window->Controls().lvFiles->selectRow(0);

    TEditDialogAnswer choose([](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        c.PageControl->setCurrentIndex(opOthers);
        EXPECT_FALSE(c.chkQualityTarget->isChecked());
        EXPECT_FALSE(c.sEdQualityTarget->isEnabled());
        EXPECT_DOUBLE_EQ(c.sEdQualityTarget->value(), kDefaultQualityTarget);
        Click(c.chkQualityTarget);
        ASSERT_TRUE(c.sEdQualityTarget->isEnabled());
        c.sEdQualityTarget->setFocus();
        c.sEdQualityTarget->selectAll();
        QTest::keyClicks(c.sEdQualityTarget, "0.97");
        Click(c.btnOk);
    });
    window->Menus().menuEdit->trigger();
    ASSERT_TRUE(choose.Answered);
    const TOutFileSet& record = window->JobList()->Record(0);
    EXPECT_TRUE(record.QualityTargetOn);
    EXPECT_DOUBLE_EQ(record.QualityTarget, 0.97);
    EXPECT_TRUE(FMessages.Messages().empty());
}

// In wizard mode a file is added once its settings are finished; Cancel adds nothing.
TEST_F(EditFromListTest, WizardAddOpensTheSettingsOfEveryFile) {
    auto window = CreateWindow();
    window->SetRunModeChoice({WizardRunMode, true});

    TEditDialogAnswer cancel([&](TfrmOption& dialog) {
        EXPECT_TRUE(dialog.WizardMode());
        EXPECT_TRUE(dialog.Controls().pnlFirstStep->isVisible());
        EXPECT_EQ(dialog.Controls().edtInputfile->text().toStdString(), Clip);
        EXPECT_EQ(dialog.OutputFolder(), window->JobList()->OutputFolder());
        dialog.reject();
    });
    window->ListCommands()->AddPaths({Clip}, false);
    EXPECT_TRUE(cancel.Answered);
    EXPECT_EQ(window->JobList()->Count(), 0);
    EXPECT_TRUE(window->Controls().pnlImage1->isVisible());

    TEditDialogAnswer finish([](TfrmOption& dialog) {
        TOptionControls& c = dialog.Controls();
        Click(c.btnNext);
        c.PageControl->setCurrentIndex(opFilter);
        Click(c.chkNegate);
        Click(c.btnOk);
    });
    window->ListCommands()->AddPaths({Clip}, false);
    EXPECT_TRUE(finish.Answered);
    ASSERT_EQ(window->JobList()->Count(), 1);
    EXPECT_TRUE(window->JobList()->Record(0).Negate);
    EXPECT_TRUE(FMessages.Messages().empty());
}

} // namespace
} // namespace lumavid

// The program settings dialog: what it shows, what it hands back, its folder rules and folder
// choosers, and the main window taking over, storing and applying its values.

#include "ProgramFolder.h"
#include "app/preview/SnapshotCommands.h"
#include "app/settings/MainSet.h"
#include "app/ui/FolderChooser.h"
#include "app/ui/Messages.h"
#include "app/window/Application.h"
#include "app/window/MainFrm.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumavid {
namespace {

// Gives each test two existing folders, the English texts and a recorder that collects messages
// for checking. The main window tests further down build on the same fixture.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FTemp.isValid());
        QDir(FTemp.path()).mkpath("out");
        QDir(FTemp.path()).mkpath("snap");
        LoadLanguageFile(LUMAVID_SOURCE_DIR "/data/Languages/En.lang");
        // Information messages carry this title as their caption, which the optical disc test
        // compares.
        SetApplicationTitle("Lumavid");
    }

    std::string Folder(const char* name) const { return (FTemp.path() + "/" + name).toStdString(); }

    // Starting values that differ from what the tests set later, so a value that was not taken
    // over shows up: 3 threads, priority 1, after-done action 4, image format 2 and both flags on.
    // Both folders exist, so the dialog's folder check passes unless a test breaks it.
    TMainSetValues Given() const {
        TMainSetValues v;
        v.Settings = {3, 1, true, 4, 2, true};
        v.ShowRunMode = true;
        v.OutputFolder = Folder("out");
        v.SnapshotFolder = Folder("snap");
        return v;
    }

    // A chooser that answers with picked and takes every folder for an optical disc when disc.
    TFolderChooser FakeChooser(QString picked, bool disc) {
        // The first function stands in for the folder dialog and notes the title and start folder
        // it was given; the second decides whether a folder counts as an optical disc. The first
        // one writes to the fixture through this, so the chooser must not outlive the test.
        return TFolderChooser(
            [this, picked](QWidget*, const QString& title, const QString& start) {
                FPickerCalls.push_back({title, start});
                return picked;
            },
            [disc](const QString&) { return disc; });
    }

    QTemporaryDir FTemp;
    TMessageRecorder FMessages;
    std::vector<std::pair<QString, QString>> FPickerCalls;
};

TEST_F(SettingsDialogTest, ShowsTheGivenValuesOnTheChosenPage) {
    TfrmMainSet dialog(Given(), TMainSetPage::Cpu);
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_EQ(dialog.size(), QSize(425, 446));
    EXPECT_EQ(dialog.PageControl->currentIndex(), 0);
    EXPECT_EQ(dialog.PageControl->tabText(0), "CPU");
    EXPECT_EQ(dialog.PageControl->tabText(1), "General");
    EXPECT_EQ(dialog.ThreadMode->count(), 20);
    // The list starts at 1, so the index is one less than the thread count: 3 threads sit at index
    // 2.
    EXPECT_EQ(dialog.ThreadMode->currentText(), "3");
    EXPECT_EQ(dialog.rgThreadPriority->checkedId(), 1);
    EXPECT_EQ(dialog.rgThreadPriority->button(0)->text(), "only when system is idle");
    EXPECT_EQ(dialog.cmbAfterConversionDone->currentIndex(), 4);
    EXPECT_EQ(dialog.cmbAfterConversionDone->currentText(), "Hibernate");
    EXPECT_EQ(dialog.rgImageFormats->checkedId(), 2);
    EXPECT_EQ(dialog.rgImageFormats->button(5)->text(), "HDP");
    EXPECT_TRUE(dialog.chbwizardstyle->isChecked());
    EXPECT_EQ(dialog.chbwizardstyle->text(), "Show the running mode selection window");
    EXPECT_TRUE(dialog.chbRealTimePreview->isChecked());
    EXPECT_TRUE(dialog.chbCheckNewVer->isChecked());
    EXPECT_EQ(dialog.edOutPath->text().toStdString(), Folder("out"));
    EXPECT_TRUE(dialog.edOutPath->isReadOnly());
    EXPECT_EQ(dialog.edSnapshot->text().toStdString(), Folder("snap"));

    TMainSetValues wild = Given();
    wild.Settings = {99, 9, false, 17, -3, false}; // a hand-edited options file
    TfrmMainSet general(wild, TMainSetPage::General);
    EXPECT_EQ(general.PageControl->currentIndex(), 1);
    // Out of range values are corrected one by one. The count 99 is cut to the highest entry, 20,
    // but priority 9 becomes 2 and action 17 becomes 1, which are fallbacks and not the ends of
    // their lists, since button 3 and entry 5 exist too. Image format -3 becomes 0.
    EXPECT_EQ(general.ThreadMode->currentText(), "20");
    EXPECT_EQ(general.rgThreadPriority->checkedId(), 2);
    EXPECT_EQ(general.cmbAfterConversionDone->currentIndex(), 1);
    EXPECT_EQ(general.rgImageFormats->checkedId(), 0);
}

TEST_F(SettingsDialogTest, TextsMissingFromTheLanguageFileShowTheirBuiltInDefaults) {
    QFile lang(FTemp.path() + "/Partial.lang");
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    // Only the title and the name of the General page are given; every other text has to come from
    // the defaults in the program.
    lang.write("[Options]\r\nTitle=Einstellungen\r\nGeneral=Allgemein\r\n");
    lang.close();
    LoadLanguageFile(lang.fileName().toStdString());
    TfrmMainSet dialog(Given(), TMainSetPage::Cpu);
    // The dialog took its texts when it was built, so English can be loaded again before the
    // checks. The language is shared by the whole program, and later tests expect English.
    LoadLanguageFile(LUMAVID_SOURCE_DIR "/data/Languages/En.lang");
    EXPECT_EQ(dialog.windowTitle(), "Einstellungen");
    EXPECT_EQ(dialog.PageControl->tabText(0), "CPU") << "never translated";
    EXPECT_EQ(dialog.PageControl->tabText(1), "Allgemein");
    EXPECT_EQ(dialog.btnOK->text(), "OK");
    EXPECT_EQ(dialog.chbCheckNewVer->text(), "Automatically check for new versions");
}

// Every control changed, then left by OK or by Cancel.
TEST_F(SettingsDialogTest, OkHandsBackEveryValueCancelOnlyTheFolders) {
    // Each pass builds a fresh dialog, so the changes of the OK pass cannot leak into the Cancel
    // pass.
    for (bool ok : {true, false}) {
        TfrmMainSet dialog(Given(), TMainSetPage::Cpu);
        dialog.ThreadMode->setCurrentIndex(19);
        dialog.rgThreadPriority->button(3)->setChecked(true);
        dialog.chbwizardstyle->setChecked(false);
        dialog.chbRealTimePreview->setChecked(false);
        dialog.cmbAfterConversionDone->setCurrentIndex(0);
        // The two folders are swapped: both values change, yet both still exist, so neither way of
        // leaving is stopped by the folder check.
        dialog.edOutPath->setText(QString::fromStdString(Folder("snap")));
        dialog.edSnapshot->setText(QString::fromStdString(Folder("out")));
        dialog.rgImageFormats->button(5)->setChecked(true);
        dialog.chbCheckNewVer->setChecked(false);
        ok ? dialog.btnOKClick() : dialog.btnCancelClick();

        EXPECT_EQ(dialog.WasAccepted(), ok);
        const TMainSetValues v = dialog.Values();
        // Checked for both passes, because the folders are handed back even after Cancel.
        EXPECT_EQ(v.OutputFolder, Folder("snap"));
        EXPECT_EQ(v.SnapshotFolder, Folder("out"));
        if (ok) {
            // Index 19 stands for 20 threads, one more than the index.
            EXPECT_EQ(v.Settings.ThreadCount, 20);
            EXPECT_EQ(v.Settings.ThreadPriority, 3);
            EXPECT_FALSE(v.ShowRunMode);
            EXPECT_FALSE(v.Settings.ShowRTPreview);
            EXPECT_EQ(v.Settings.AfterDone, 0);
            EXPECT_EQ(v.Settings.ImageFormats, 5);
            EXPECT_FALSE(v.Settings.AutoCheckNewVer);
        } else {
            // After Cancel these are the values from Given, not those left in the controls.
            EXPECT_EQ(v.Settings.ThreadCount, 3);
            EXPECT_EQ(v.Settings.ThreadPriority, 1);
            EXPECT_TRUE(v.ShowRunMode);
            EXPECT_EQ(v.Settings.ImageFormats, 2);
        }
        EXPECT_TRUE(FMessages.Messages().empty());
    }
}

// The language files are offered by the names of their languages, after the system's language.
TEST_F(SettingsDialogTest, LanguageFilesAreOfferedByTheirLanguagesNames) {
    TMainSetValues given = Given();
    // Klingon.lang matches no language known to the program and is offered by its file name
    // without the ending. The names with a region show that both an underscore and a hyphen are
    // understood.
    given.LanguageFiles = {"De.lang", "En.lang", "Klingon.lang", "fr_CA.lang", "pt-BR.lang"};
    given.Language = "pt-BR.lang";
    for (bool ok : {true, false}) {
        TfrmMainSet dialog(given, TMainSetPage::General);
        QStringList offered;
        for (int i = 0; i < dialog.cmbLanguage->count(); ++i)
            offered << dialog.cmbLanguage->itemText(i);
        EXPECT_EQ(offered, (QStringList{"System language", "Deutsch", "English", "Klingon",
                                        "Français canadien", "Português (Brasil)"}));
        EXPECT_EQ(dialog.cmbLanguage->currentText(), "Português (Brasil)");
        // Entry 0 is the system's language, so the files start at 1 and this picks De.lang.
        dialog.cmbLanguage->setCurrentIndex(1);
        ok ? dialog.btnOKClick() : dialog.btnCancelClick();
        // Unlike the folders, the language goes back to the given one on Cancel.
        EXPECT_EQ(dialog.Values().Language, ok ? "De.lang" : "pt-BR.lang");
    }
    given.Language = "Removed.lang";
    EXPECT_EQ(TfrmMainSet(given, TMainSetPage::General).cmbLanguage->currentIndex(), 0)
        << "a chosen file that is gone shows as the system's language";
}

TEST_F(SettingsDialogTest, MissingFoldersKeepTheDialogOpenWithTheFocusOnThem) {
    TfrmMainSet dialog(Given(), TMainSetPage::Cpu);
    dialog.show();
    // rmdir removes empty folders only, which holds here because nothing was written to snap.
    QDir(FTemp.path()).rmdir("snap"); // removed while the dialog is open
    dialog.edOutPath->setText(QString::fromStdString(Folder("gone")));

    dialog.btnOKClick();
    // Both folders are missing by now, yet one message appears: the check stops at the output
    // folder and leaves the snapshot folder for the next attempt.
    ASSERT_EQ(FMessages.Messages().size(), 1u);
    EXPECT_EQ(FMessages.Messages()[0].Kind, TMessageKind::Error);
    EXPECT_EQ(FMessages.Messages()[0].Caption, "Error");
    EXPECT_EQ(FMessages.Messages()[0].Text,
              " Video/Audio output folder is invalid! You need to select a valid folder. ");
    EXPECT_TRUE(dialog.isVisible());
    // The dialog was opened on the CPU page; the failed check turns to the page that holds the
    // folder field, so that the field can take the focus.
    EXPECT_EQ(dialog.PageControl->currentIndex(), 1);
    EXPECT_EQ(dialog.focusWidget(), dialog.edOutPath);

    // With the output folder valid again, the check gets as far as the snapshot folder.
    dialog.edOutPath->setText(QString::fromStdString(Folder("out")));
    dialog.close(); // the window's close follows the same rules
    ASSERT_EQ(FMessages.Messages().size(), 2u);
    EXPECT_EQ(FMessages.Messages()[1].Text,
              "Snapshot output folder is invalid! You need to select a valid folder. ");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.edSnapshot);

    QDir(FTemp.path()).mkpath("snap2");
    dialog.edSnapshot->setText(QString::fromStdString(Folder("snap2")));
    // Cancel can close the dialog now that both folders exist, and the newly entered snapshot
    // folder is kept.
    dialog.btnCancelClick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Values().SnapshotFolder, Folder("snap2"));
    EXPECT_EQ(FMessages.Messages().size(), 2u);
}

TEST_F(SettingsDialogTest, FolderButtonsTakeTheChosenFolderButRefuseOpticalDiscs) {
    const QString chosen = QString::fromStdString(Folder("snap"));
    {
        // The chooser picks a folder that is not a disc. Each button has to pass its own field's
        // current folder as the start, which the recorded calls show: out for the first, snap for
        // the second.
        TfrmMainSet dialog(Given(), TMainSetPage::General, nullptr, FakeChooser(chosen, false));
        dialog.edOutPathButtonClick();
        dialog.edSnapshotButtonClick();
        EXPECT_EQ(dialog.edOutPath->text(), chosen);
        EXPECT_EQ(dialog.edSnapshot->text(), chosen);
        ASSERT_EQ(FPickerCalls.size(), 2u);
        EXPECT_EQ(FPickerCalls[0].first, "Select output folder");
        EXPECT_EQ(FPickerCalls[0].second.toStdString(), Folder("out"));
        EXPECT_EQ(FPickerCalls[1].first, "Select snapshot folder");
        EXPECT_EQ(FPickerCalls[1].second.toStdString(), Folder("snap"));
        EXPECT_TRUE(FMessages.Messages().empty());
    }
    {
        // Now every picked folder counts as a disc, so each button reports it and its field keeps
        // the old text.
        TfrmMainSet dialog(Given(), TMainSetPage::General, nullptr,
                           FakeChooser(QString::fromStdString(Folder("snap")), true));
        dialog.edOutPathButtonClick();
        dialog.edSnapshotButtonClick();
        EXPECT_EQ(dialog.edOutPath->text().toStdString(), Folder("out"));
        EXPECT_EQ(dialog.edSnapshot->text().toStdString(), Folder("snap"));
        ASSERT_EQ(FMessages.Messages().size(), 2u);
        for (const TMessageRecord& m : FMessages.Messages()) {
            EXPECT_EQ(m.Kind, TMessageKind::Information);
            EXPECT_EQ(m.Caption, "Lumavid");
            EXPECT_EQ(m.Text, "Output folder cannot be located in CD-ROM.");
        }
    }
    // The two refusals are dropped so that the last check sees only what the cancelled choice
    // causes.
    FMessages.Clear();
    // An empty answer means that nothing was chosen: the field stays as it is and no message
    // appears.
    TfrmMainSet dialog(Given(), TMainSetPage::General, nullptr, FakeChooser("", false));
    dialog.edOutPathButtonClick(); // the folder dialog cancelled
    EXPECT_EQ(dialog.edOutPath->text().toStdString(), Folder("out"));
    EXPECT_TRUE(FMessages.Messages().empty());
}

// The main window opens the dialog, takes over what it hands back, stores it and applies it.
class MainWindowOptionsTest : public SettingsDialogTest {
protected:
    // The base part must run first, since it loads the texts and sets the title before the window
    // is built. The program folder must also be laid out by then, because the window takes its
    // path in the constructor.
    void SetUp() override {
        SettingsDialogTest::SetUp();
        ASSERT_TRUE(FProgram.isValid());
        const QString folder = test::LayOutProgramFolder(FProgram.path());
        FWindow = std::make_unique<TfrmMain>(folder);
        ASSERT_FALSE(FWindow->Terminated());
    }

    // Opens the dialog through the Options button and runs edit on it while it is shown.
    void OpenOptions(const std::function<void(TfrmMainSet&)>& edit) {
        // The click further down does not return until the modal dialog closes. The timer is
        // therefore queued first and fires inside the dialog's own event loop, where the dialog is
        // the active modal widget.
        QTimer::singleShot(0, [edit] {
            auto* dialog = qobject_cast<TfrmMainSet*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            edit(*dialog);
            // If edit left the dialog open, it is rejected here; otherwise the click would never
            // return and the test would hang.
            if (dialog->isVisible()) dialog->reject();
        });
        FWindow->Controls().btnOptions->click();
    }

    // The home is set up with the fixture, before SetUp creates the window, and the window is
    // declared last so that it is destroyed first. The window thus sees the private home for its
    // whole life.
    test::TTestHome FHome;
    QTemporaryDir FProgram;
    std::unique_ptr<TfrmMain> FWindow;
};

TEST_F(MainWindowOptionsTest, OkIsTakenOverStoredAndShownInTheAfterDoneMenu) {
    EXPECT_TRUE(FWindow->Controls().btnOptions->isEnabled());
    OpenOptions([&](TfrmMainSet& dialog) {
        EXPECT_EQ(dialog.PageControl->currentIndex(), 0);
        dialog.ThreadMode->setCurrentIndex(3);
        dialog.rgThreadPriority->button(0)->setChecked(true);
        dialog.cmbAfterConversionDone->setCurrentIndex(5);
        dialog.rgImageFormats->button(3)->setChecked(true);
        dialog.chbwizardstyle->setChecked(false);
        dialog.chbRealTimePreview->setChecked(false);
        dialog.chbCheckNewVer->setChecked(false);
        dialog.edSnapshot->setText(QString::fromStdString(Folder("out")));
        dialog.btnOKClick();
    });
    EXPECT_EQ(FWindow->ProgramSettings().ThreadCount, 4);
    EXPECT_EQ(FWindow->ProgramSettings().ThreadPriority, 0);
    EXPECT_EQ(FWindow->ProgramSettings().AfterDone, 5);
    // After-done action 5 is stand by, and the matching menu entry has to follow the dialog.
    EXPECT_TRUE(FWindow->Menus().menuACDStandBy->isChecked());
    EXPECT_EQ(FWindow->ProgramSettings().ImageFormats, 3);
    EXPECT_FALSE(FWindow->ProgramSettings().ShowRTPreview);
    EXPECT_FALSE(FWindow->ProgramSettings().AutoCheckNewVer);
    EXPECT_FALSE(FWindow->RunModeChoice().ShowRunMode);
    EXPECT_EQ(FWindow->SnapshotCommands().Folder(), Folder("out"));
    // The window's own preview box stays ticked although the setting taken over is off: the dialog
    // does not switch the preview shown now.
    EXPECT_TRUE(FWindow->Controls().chbRealtimePreview->isChecked());

    // Read afresh from the options file, which proves that the values were stored and not just
    // held by the window.
    const TProgramSettings stored = ReadProgramSettings();
    EXPECT_EQ(stored.ThreadCount, 4);
    EXPECT_EQ(stored.AfterDone, 5);
    EXPECT_FALSE(stored.AutoCheckNewVer);
    EXPECT_FALSE(ReadRunMode().ShowRunMode);
    EXPECT_EQ(ReadImgOPP(), Folder("out"));
    EXPECT_TRUE(FMessages.Messages().empty());

    OpenOptions([](TfrmMainSet& dialog) { // opened again, the unticked box stays unticked
        EXPECT_FALSE(dialog.chbwizardstyle->isChecked());
        EXPECT_EQ(dialog.ThreadMode->currentText(), "4");
    });
}

TEST_F(MainWindowOptionsTest, CancelStoresOnlyTheFoldersAndAReadOnlyFileKeepsTheRunsValues) {
    OpenOptions([&](TfrmMainSet& dialog) {
        dialog.ThreadMode->setCurrentIndex(7);
        dialog.edOutPath->setText(QString::fromStdString(Folder("snap")));
        dialog.btnCancelClick();
    });
    // Index 7 would have meant 8 threads; after Cancel the count is still 1, the value of a first
    // start.
    EXPECT_EQ(FWindow->ProgramSettings().ThreadCount, 1);
    EXPECT_EQ(FWindow->Controls().edOutPath->text().toStdString(), Folder("snap"));
    // The output folder survives Cancel in three places: in the dialog's values, in the window's
    // field and in the options file.
    EXPECT_EQ(ReadVideoOPP(), Folder("snap"));
    EXPECT_EQ(ReadProgramSettings().ThreadCount, 1);

    // Without write permission the file can still be read, so storing fails while the values in it
    // stay available for the comparison below.
    ASSERT_EQ(chmod(OptionsFile().c_str(), 0444), 0);
    OpenOptions([&](TfrmMainSet& dialog) {
        dialog.ThreadMode->setCurrentIndex(7);
        dialog.btnOKClick();
    });
    EXPECT_EQ(FWindow->ProgramSettings().ThreadCount, 8) << "the change holds for this run";
    // The file keeps the old count while the window works with 8, and one warning tells the user
    // about the difference.
    EXPECT_EQ(ReadProgramSettings().ThreadCount, 1);
    ASSERT_EQ(FMessages.Messages().size(), 1u);
    EXPECT_EQ(FMessages.Messages()[0].Kind, TMessageKind::Warning);
    EXPECT_EQ(FMessages.Messages()[0].Text.toStdString(),
              "The settings could not be stored in " + OptionsFile() +
                  ". They apply until the program is closed.");
    chmod(OptionsFile().c_str(), 0644);
}

TEST_F(MainWindowOptionsTest, OpensOnTheGeneralPageWhenAsked) {
    // OpenOptions cannot be used here because it goes through the button, which opens the CPU
    // page. The timer is again queued before the call that blocks, and the Cancel inside it ends
    // the modal loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfrmMainSet*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->PageControl->currentIndex(), 1);
        dialog->btnCancelClick();
    });
    FWindow->OpenProgramOptions(TMainSetPage::General);
}

} // namespace
} // namespace lumavid

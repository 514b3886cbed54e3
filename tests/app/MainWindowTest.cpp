// The main window's start-up, texts, layout and closing rules, in a program folder and a home
// folder of the test's own.

#include "ProgramFolder.h"
#include "ProgramSettingsChange.h"
#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/preview/SnapshotCommands.h"
#include "app/profiles/ProfileEditing.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/run/ConversionDriver.h"
#include "app/run/MergeMode.h"
#include "app/ui/Messages.h"
#include "app/window/MainFrm.h"
#include "app/window/MainLayout.h"
#include "app/window/WindowStatus.h"
#include "core/jobs/JobRecord.h"
#include "core/list/JobList.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileValues.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/runtime/FFmpegLoader.h"
#include "preview/widget/PreviewPlayer.h"
#include "support/MediaFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

// Starts the real main window on a temporary program folder and home, and compares its controls,
// menus, option values and messages with what start-up and user actions should leave. The fixture
// lays out the folder. A test then writes the options, language or catalogue files it needs, and
// creates the window after that, because the window takes them up as it starts. From there the
// tests work through controls, menu actions, list commands and signals, and read the outcome back
// from the window, the disk and the message recorder. The recorder gathers messages from the
// fixture's creation on, so an expected count covers the start-up as well.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file shows up as a failed
    // comparison in the calling test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content of the file but creates no folder, so the folder must exist
// beforehand. A failed open ends this helper alone, and the calling test runs on with the failure
// recorded.
void WriteAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The windows are locals of the tests, so they are gone before the home, the program folder and
// the recorder of this fixture are destroyed.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no window starts on a folder
        // that was never laid out.
        ASSERT_TRUE(FProgram.isValid());
        // The window sets the same folder; options written before it exists go there too.
        FFolder = test::LayOutProgramFolder(FProgram.path());
    }

    // The caller owns the window and may ask for several on the same folder: one after another to
    // play a restart, or two side by side to compare them.
    std::unique_ptr<TfrmMain> CreateWindow() { return std::make_unique<TfrmMain>(FFolder); }

    // The desktop's videos and pictures folders of the test's home, without user-dirs.dirs.
    QString DefaultOutput() const { return FHome.Path() + "/Videos/Lumavid"; }
    QString DefaultSnapshots() const { return FHome.Path() + "/Pictures/Lumavid"; }
    // The file name is appended directly, so the configuration path has to end with its separator.
    static QString Options() { return QString::fromStdString(ConfigPath()) + "Options.qrs"; }

    test::TTestHome FHome;
    QTemporaryDir FProgram;
    QString FFolder;
    // Tests that expect a single message index entry 0 only after asserting the count, as the list
    // is empty when nothing was shown.
    TMessageRecorder FMessages;
};

TEST_F(MainWindowTest, FirstStartCreatesTheOptionsFileAndTheDefaultFolders) {
    // The output folder is made by hand here, because the two files have to lie in it before the
    // window starts.
    QDir().mkpath(DefaultOutput());
    // Start-up clears this leftover working file from the output folder but must spare the
    // finished file beside it.
    WriteAll(DefaultOutput() + "/~temp1.mp4", "left over");
    WriteAll(DefaultOutput() + "/kept.mp4", "converted");

    auto window = CreateWindow();

    EXPECT_FALSE(window->Terminated());
    EXPECT_TRUE(FMessages.Messages().empty());
    const QByteArray options = ReadAll(Options());
    EXPECT_FALSE(QFile::exists(FFolder + "Options.qrs")) << "settings are kept with the user's";
    // The file has to begin with the UTF-16 little-endian byte order mark FF FE and then the
    // section name. "[Options]" has 9 characters of 2 bytes, hence 18. The lengths are given
    // explicitly because every second byte of the text is zero and would otherwise end the string.
    const QByteArray expected =
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"[Options]"), 18);
    // The bytes are printed as hex on failure, since UTF-16 text with zero bytes is unreadable as
    // a plain string.
    EXPECT_TRUE(options.startsWith(expected)) << options.toHex().toStdString();
    EXPECT_TRUE(QDir(DefaultOutput()).exists());
    EXPECT_TRUE(QDir(DefaultSnapshots()).exists());
    EXPECT_EQ(window->Controls().edOutPath->text(), DefaultOutput());
    EXPECT_EQ(QString::fromStdString(window->SnapshotCommands().Folder()), DefaultSnapshots());
    EXPECT_FALSE(QFile::exists(DefaultOutput() + "/~temp1.mp4"));
    EXPECT_TRUE(QFile::exists(DefaultOutput() + "/kept.mp4"));
    // A missing AfterDone key reads as 1 (open the output folder).
    EXPECT_EQ(window->ProgramSettings().AfterDone, 1);
    EXPECT_TRUE(window->Menus().menuACDOpenOutputFolder->isChecked());
    EXPECT_EQ(window->windowTitle(), "Lumavid");
    // A filled category list shows that the profile catalogue was loaded during start-up.
    EXPECT_GT(window->Controls().cbxProfile1->count(), 0);
}

TEST_F(MainWindowTest, StoredSettingsAreTakenAsStored) {
    // No window has run yet in this home, so the options file is ensured before single keys are
    // written.
    EnsureOptionsFile();
    // A folder that does not exist is still shown as stored. The default folder is created all the
    // same, which the check on DefaultOutput() below confirms.
    WriteOptionString("VideoOPP", "/no/such/folder");
    // The value 5 corresponds to the stand-by entry of the after-done submenu, which must be the
    // checked one after the start.
    WriteOptionInteger("AfterDone", 5);
    WriteOptionInteger("ThreadCount", 4);
    WriteOptionInteger("profile1", 1);
    WriteOptionInteger("profile2", 2);

    auto window = CreateWindow();

    EXPECT_EQ(window->Controls().edOutPath->text(), "/no/such/folder");
    EXPECT_TRUE(QDir(DefaultOutput()).exists());
    EXPECT_EQ(window->ProgramSettings().ThreadCount, 4);
    EXPECT_TRUE(window->Menus().menuACDStandBy->isChecked());
    EXPECT_EQ(window->Controls().cbxProfile1->currentIndex(), 1); // the profile of last time
    EXPECT_EQ(window->Controls().cbxProfile2->currentIndex(), 2);

    // Choosing Exit moves the setting in memory from 5 to 2 and takes the check mark from the
    // stand-by entry, while the options file goes on holding 5.
    window->Menus().menuACDExit->trigger();
    EXPECT_EQ(window->ProgramSettings().AfterDone, 2);
    EXPECT_FALSE(window->Menus().menuACDStandBy->isChecked());
    EXPECT_EQ(ReadOptionInteger("AfterDone", -1),
              5); // the submenu changes this run only
}

TEST_F(MainWindowTest, WithoutEngineLibrariesTheProgramAsksToTerminateButFinishesItsSetUp) {
    // The loader is shared by the whole process, so libraries loaded by an earlier test are
    // unloaded first. Otherwise the window would find them ready and the failure would not occur.
    TFFmpegLoader& loader = GlobalLoader();
    loader.Unload(ConverterLibraries);
    loader.SetSystemSearch(false); // the empty bin/Qorvdll is all there is
    auto window = CreateWindow();
    // The system search comes back on before the first assertion. A failing ASSERT leaves the test
    // at once, and later tests would then start without the libraries.
    loader.SetSystemSearch(true);

    EXPECT_TRUE(window->Terminated());
    // The count is asserted before the entry is read, so a missing message ends the test instead
    // of reading past the list.
    ASSERT_EQ(FMessages.Messages().size(), 1u);
    EXPECT_EQ(FMessages.Messages()[0].Kind, TMessageKind::Error);
    EXPECT_EQ(FMessages.Messages()[0].Text, " Cannot find files, Load library error!");
    EXPECT_EQ(FMessages.Messages()[0].Caption, "Error");
    EXPECT_TRUE(QFile::exists(Options()));
    EXPECT_TRUE(QDir(DefaultSnapshots()).exists());
    // The selectors exist although the program asks to terminate: this error lets the set-up run
    // to its end, unlike a broken catalogue, which leaves them null.
    EXPECT_NE(window->ProfileSelectors(), nullptr);
}

TEST_F(MainWindowTest, ABrokenCatalogueEndsTheSetUp) {
    // Written between the folder's layout and the window's start, so the window meets a catalogue
    // whose one item is plain text and cannot be read.
    WriteAll(FFolder + "Lumavid.qrv", "[Broken]\r\nii=1\r\nitem=not enciphered\r\n");
    auto window = CreateWindow();

    EXPECT_TRUE(window->Terminated());
    ASSERT_EQ(FMessages.Messages().size(), 1u);
    EXPECT_EQ(FMessages.Messages()[0].Kind, TMessageKind::Error);
    EXPECT_EQ(FMessages.Messages()[0].Caption, "Lumavid");
    EXPECT_EQ(FMessages.Messages()[0].Text,
              "Cannot open the default file! You need to reinstall the software. ");
    // Selectors stay null when the set-up stops at the catalogue, so code that reaches for them
    // needs a finished start-up.
    EXPECT_EQ(window->ProfileSelectors(), nullptr);
    EXPECT_NE(window->windowTitle(),
              "Lumavid"); // the rest of the set-up was skipped
}

TEST_F(MainWindowTest, ClosingIsRefusedDuringARunAndStoresTheProfileEveryTime) {
    auto window = CreateWindow();
    window->show();
    TMainControls& c = window->Controls();
    // Index 1 is selected next, which needs at least two categories.
    ASSERT_GT(c.cbxProfile1->count(), 1);
    c.cbxProfile1->setCurrentIndex(1);
    // The count is read after the category was chosen, because the second list belongs to the
    // chosen category. Its last entry is at count - 1.
    c.cbxProfile2->setCurrentIndex(c.cbxProfile2->count() - 1);
    // The spy is connected before the first attempt, so it would also catch a Closing signal sent
    // by the refused close.
    QSignalSpy closing(window.get(), &TfrmMain::Closing);

    // Closing during a conversion is covered with the driver's runs.
    window->Status()->SetActivity(TActivity::Merging);
    // A value that no selection can have is put into the file first. Finding 1 afterwards proves
    // that the refused close itself stored the profile.
    WriteOptionInteger("profile1", -7);
    // QWidget::close() returns false when the window ignores the close event.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(ReadOptionInteger("profile1", 0), 1);
    // The window has to be idle again before the Exit entry below can succeed.
    window->Status()->SetActivity(TActivity::Idle);
    ASSERT_EQ(FMessages.Messages().size(), 1u);
    EXPECT_EQ(FMessages.Messages()[0].Kind, TMessageKind::Warning);
    EXPECT_EQ(FMessages.Messages()[0].Text, " Before exiting, you need to stop converting! ");
    EXPECT_EQ(FMessages.Messages()[0].Caption, "Exit");
    EXPECT_EQ(closing.count(), 0);

    // Exit closes the window for good: it is hidden, and Closing has been sent exactly once over
    // both attempts.
    window->Menus().MainMenuExit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(ReadOptionInteger("profile2", -1), c.cbxProfile2->count() - 1);
}

// A profile saved in the editor is shown at once and is the one selected at the next start.
TEST_F(MainWindowTest, AUserDefinedProfileIsKeptAcrossARestart) {
    auto window = CreateWindow();
    TMainControls& c = window->Controls();
    ASSERT_NE(window->ProfileEditing(), nullptr);
    EXPECT_TRUE(c.btnSettings->isEnabled());
    TProfileStore& store = window->ProfileEditing()->Store();
    // The new profile takes its values from the first profile of the first category. Both
    // selectors must jump to it without any further call from the test.
    store.SaveAs(0, 0, ReadProfileValues(store.Catalogue().Cell(0, 0), false), "Mine", "c");
    EXPECT_EQ(c.cbxProfile1->currentText(), "User defined");
    EXPECT_EQ(c.cbxProfile2->currentText(), "Mine");
    // Leaving through Exit stores the selected indices, which the second window reads back.
    window->Menus().MainMenuExit->trigger();

    // The new window is built while the closed one still exists, and the assignment then destroys
    // the old one. The references c and store are dead from here on, so the controls are fetched
    // anew.
    window = CreateWindow();
    EXPECT_EQ(window->Controls().cbxProfile1->currentText(), "User defined");
    EXPECT_EQ(window->Controls().cbxProfile2->currentText(), "Mine");
    // Looks behind the shown text: the catalogue cell that the selectors point to must carry the
    // same title.
    EXPECT_EQ(ProfileItemEntry(window->ProfileSelectors()->CurrentCell()).Title, "Mine");
}

TEST_F(MainWindowTest, TheWindowKeepsItsMinimumSize) {
    auto window = CreateWindow();
    window->show();
    // Smaller than the minimum in both directions, so width and height each have to be held at
    // their limits.
    window->resize(700, 400);
    EXPECT_EQ(window->size(), QSize(TfrmMain::MinWidth, TfrmMain::MinHeight));
    // At the smallest size the controls under the list still stand side by side in the panel.
    const TMainControls& c = window->Controls();
    // Listed in the order in which they stand from left to right, since each one is compared with
    // its neighbour.
    const QWidget* strip[] = {c.btnRemove, c.btnClear,    c.btnUp,      c.btnDown,
                              c.btnRename, c.chkMergeAll, c.cbxMergeAll};
    // QRect::right() is the last column inside the widget. A button at x 10 with width 20 ends at
    // 29, so a neighbour starting at 30 passes and one starting at 29 overlaps.
    for (size_t i = 1; i < std::size(strip); ++i)
        EXPECT_LT(strip[i - 1]->geometry().right(), strip[i]->geometry().left()) << i;
    EXPECT_LE(c.cbxMergeAll->geometry().right(), c.pnlList->width());
    // Above the minimum the requested size is taken unchanged.
    window->resize(1000, 700);
    EXPECT_EQ(window->size(), QSize(1000, 700));
}

TEST_F(MainWindowTest, WizardModeGivesTheProfilePanelsPlaceToTheList) {
    auto standard = CreateWindow();
    // Both windows get the same size, so a difference in height can only come from the run mode.
    standard->resize(900, 620);
    standard->show();
    auto wizard = CreateWindow();
    // The mode is chosen before the window is shown, so its first layout is already that of the
    // wizard.
    wizard->SetRunModeChoice({WizardRunMode, true});
    wizard->resize(900, 620);
    wizard->show();

    const TMainControls& s = standard->Controls();
    const TMainControls& w = wizard->Controls();
    EXPECT_TRUE(s.pnlProfile->isVisible());
    EXPECT_FALSE(w.pnlProfile->isVisible());
    // The list gains the hidden panel's height and also the gap that separated the two.
    EXPECT_EQ(w.pnlList->height(),
              s.pnlList->height() + s.pnlProfile->height() + TMainLayout::ProfileGap);
    // Against the bottom of the list panel: list view 8, buttons 4 and merge controls 5 higher.
    const auto fromBottom = [](const QWidget* widget) {
        return widget->parentWidget()->height() - widget->geometry().bottom();
    };
    EXPECT_EQ(fromBottom(w.lvFiles), fromBottom(s.lvFiles) + 8);
    // All five buttons are held against the standard window's Remove button, so this also demands
    // that they share one bottom edge.
    for (const auto* button : {w.btnRemove, w.btnClear, w.btnUp, w.btnDown, w.btnRename})
        EXPECT_EQ(fromBottom(button), fromBottom(s.btnRemove) + 4);
    EXPECT_EQ(fromBottom(w.chkMergeAll), fromBottom(s.chkMergeAll) + 5);
    EXPECT_EQ(fromBottom(w.cbxMergeAll), fromBottom(s.cbxMergeAll) + 5);
    EXPECT_FALSE(w.Image1->pixmap().isNull());
    EXPECT_EQ(s.lblDropHint->text(), "Click Add or drop files here");
    // The first hint line is common to both modes; the second differs, because the wizard has no
    // profile panel to point to.
    EXPECT_EQ(w.lblDropHint->text(), s.lblDropHint->text());
    EXPECT_EQ(s.lblDropHintMore->text(), "Pick a profile below, then press Start");
    EXPECT_EQ(w.lblDropHintMore->text(), "Each file you add opens its output settings");
    // The picture stands in for the empty list and leaves when rows arrive.
    EXPECT_TRUE(s.pnlImage1->isVisible());
    EXPECT_EQ(s.pnlImage1->geometry(), s.lvFiles->geometry());
    // The path climbs out of the output folder, so the input lies beside the converted files and
    // not among them. The folder already exists, since the windows created it at start.
    const std::string clip = (DefaultOutput() + "/../clip.wav").toStdString();
    test::TMediaSpec audio;
    audio.Video = false;
    test::MakeMediaFile(clip, audio);
    standard->ListCommands()->AddPaths({clip}, false);
    // Asserted first, as the picture would rightly stay visible if the clip had not been added.
    ASSERT_EQ(s.FilesModel->rowCount(), 1);
    EXPECT_FALSE(s.pnlImage1->isVisible());
}

TEST_F(MainWindowTest, TheStandardListPanelHasItsDesignedHeightAtTheDesignedSize) {
    auto window = CreateWindow();
    window->show();
    const TMainControls& c = window->Controls();
    // Adds up the column from top to bottom: the list's offset, its design height, the gap, the
    // profile panel and the margin. In a client area of that height the list panel must come out
    // at its design height again.
    const int designClient = c.pnlList->y() + TMainLayout::ListDesignHeight +
                             TMainLayout::ProfileGap + TMainLayout::ProfileHeight +
                             TMainLayout::Margin;
    EXPECT_EQ(TMainLayout::ListPanelHeight(designClient, StandardRunMode), 234);
    // QRect::bottom() is the last row inside the panel, so 1 is added to get its lower edge. The
    // margin then has to fill the rest of the central widget exactly.
    EXPECT_EQ(c.pnlProfile->geometry().bottom() + 1 + TMainLayout::Margin,
              window->centralWidget()->height());
}

// The language file's texts reach the menus, buttons and hints; an empty Main/Menu_File keeps every
// design text of the main window.
TEST_F(MainWindowTest, LanguageTextsAreAppliedAtTheFirstShow) {
    // Both rounds write the same translated Remove text. With "&Datei" the menu title becomes "
    // &Datei  " and Remove becomes "&Entfernen"; with an empty Menu_File the translation of Remove
    // is passed over too.
    const struct {
        const char* MenuFile;
        const char* FileTitle;
        const char* Remove;
    } cases[] = {
        {"&Datei", "  &Datei  ", "&Entfernen"},
        {"", "  &File  ", "&Remove"},
    };
    for (const auto& c : cases) {
        // Rewritten in each round before the window is created, so that window starts with this
        // round's texts.
        WriteAll(FFolder + "Languages/En.lang",
                 QByteArray("[Main]\r\nMenu_File=") + c.MenuFile +
                     "\r\nMenu_Edit_Remove=&Entfernen\r\nMenu_Help=Hilfe\r\n"
                     "[Hint]\r\nRemoveHint=Weg damit\r\n");
        auto window = CreateWindow();
        // The texts are applied at the first show, so checking them before this call would find
        // the design texts.
        window->show();
        const TMainMenus& m = window->Menus();
        EXPECT_EQ(m.MainMenuFile->title(), c.FileTitle);
        // One key of the language file has to reach three places: the main menu, the context menu
        // and the button.
        EXPECT_EQ(m.menuMainRemove->text(), c.Remove);
        EXPECT_EQ(m.pupmenuRemove->text(), c.Remove);
        EXPECT_EQ(window->Controls().btnRemove->text(), c.Remove);
        // The file has no entry for this title in either round, so the design text remains even
        // when the other texts are translated.
        EXPECT_EQ(m.MainMenuEdit->title(), "  &Edit   ");
    }
    LoadLanguageFile(""); // the remaining tests see the defaults
}

// Edit shows the job in the edit dialog; what OK hands back makes the job again.
TEST_F(MainWindowTest, EditRebuildsTheJobFromWhatTheDialogHandsBack) {
    auto window = CreateWindow();
    window->show();
    QDir().mkpath(DefaultOutput());
    const std::string clip = (DefaultOutput() + "/../clip.mp4").toStdString();
    test::MakeMediaFile(clip);
    window->ListCommands()->AddPaths({clip}, false);
    ASSERT_EQ(window->JobList()->Count(), 1);
    // Edit works on the selected job, so a row has to be selected first.
    window->Controls().lvFiles->selectRow(0);

    // Edit() blocks in the modal dialog's own event loop. The timer is therefore set before the
    // call and fires inside that loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfrmOption*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Controls().chkNegate->setChecked(true);
        // Returns true when the dialog accepts its values; the job is rebuilt once Edit() goes on.
        EXPECT_TRUE(dialog->btnOkClick());
        if (dialog->isVisible()) dialog->reject(); // never leave the test waiting
    });
    window->ListCommands()->Edit();
    EXPECT_TRUE(window->JobList()->Record(0).Negate);
    EXPECT_EQ(window->JobList()->Row(0).SubItems[siOutput], "clip_ipod.mp4");
    // InStep() puts its reason into this string, which is printed if the check fails.
    std::string why;
    EXPECT_TRUE(window->JobList()->InStep(&why)) << why;
}

// At start every list command but Add, Clear and Open waits for rows.
TEST_F(MainWindowTest, AtStartExitAfterDoneAddClearAndOpenWork) {
    auto window = CreateWindow();
    window->show();
    const TMainMenus& m = window->Menus();
    EXPECT_TRUE(m.MainMenuExit->isEnabled());
    // These entries do not depend on rows, so an empty list must not disable them.
    for (QAction* entry : {m.menuAddFiles, m.pupmenuAddfolder3, m.menuMainClear, m.menuOpenfolder,
                           m.menuHelpcontent, m.menuCheckforupdates, m.menuAbout})
        EXPECT_TRUE(entry->isEnabled()) << entry->text().toStdString();
    // Each of these acts on a job, and the list has none yet.
    for (QAction* entry : {m.menuStart, m.menuEdit, m.menuMainRemove, m.menuUp, m.MainMenuRename})
        EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString();
    EXPECT_FALSE(m.menuSupport->isVisible());
    EXPECT_EQ(m.AfterDoneGroup->actions().size(), 6);
    // Six choices of what to do after a run, each usable before there is anything to convert.
    for (QAction* entry : m.AfterDoneGroup->actions())
        EXPECT_TRUE(entry->isEnabled() && entry->isCheckable());
}

// The jobs follow the profile editor: moved indices are stored, a changed profile makes the job
// again, and a deleted one leaves the job as it was made.
TEST_F(MainWindowTest, JobsFollowTheProfileEditorsChanges) {
    auto window = CreateWindow();
    window->show();
    QDir().mkpath(DefaultOutput());
    const std::string clip = (DefaultOutput() + "/../clip.mp4").toStdString();
    test::MakeMediaFile(clip);
    TProfileStore& store = window->ProfileEditing()->Store();
    // Kept as a copy of the values, since both profiles and the later change start from it.
    const TProfileEditValues values = ReadProfileValues(store.Catalogue().Cell(0, 0), false);
    store.SaveAs(0, 0, values, "First", "mp4");
    // SaveAs returns the category and the item of the new profile. It also selects it, so the job
    // added below is made with "Second".
    const auto [user, second] = store.SaveAs(0, 0, values, "Second", "mp4");
    ASSERT_EQ(second, 1);
    window->ListCommands()->AddPaths({clip}, false);
    ASSERT_EQ(window->JobList()->Count(), 1)
        << (FMessages.Messages().empty() ? "" : FMessages.Messages()[0].Text.toStdString());
    // Reads the record afresh at each call and copies both indices, so every check sees the state
    // after the latest change.
    const auto profile = [&] {
        const TOutFileSet& r = window->JobList()->Record(0);
        return std::pair{r.ProfileCategory, r.ProfileItem};
    };
    ASSERT_EQ(profile(), std::pair(user, 1));

    // "Second" moves from item 1 to item 0. The job's stored index has to follow, or it would
    // point past the end of the category.
    store.Delete(0); // "First" goes: "Second" moves up
    EXPECT_EQ(profile(), std::pair(user, 0));
    TProfileEditValues changed = values;
    // Switches between "1" and "2", so the new value differs from the old one whatever the profile
    // held.
    changed.Channel = values.Channel == "1" ? "2" : "1";
    store.SetValues(user, 0, changed, true);
    EXPECT_EQ(profile(), std::pair(user, 0));
    store.Delete(0); // the job's own profile goes: it keeps what it was made with
    EXPECT_EQ(profile(), std::pair(user, 0));
    std::string why;
    EXPECT_TRUE(window->JobList()->InStep(&why)) << why;
    // None of the three changes may bring up a message for the user.
    EXPECT_TRUE(FMessages.Messages().empty());
}

// The realtime preview group shows for a conversion run when the setting asks for it; the check
// box switches the engine's preview. The merge group and bitmaps follow a merge likewise.
TEST_F(MainWindowTest, RealtimePreviewGroupsFollowTheRunsAndTheSetting) {
    auto window = CreateWindow();
    window->show();
    TMainControls& c = window->Controls();
    EXPECT_TRUE(window->QorvFFmpeg()->Preview());
    c.chbRealtimePreview->setChecked(false);
    EXPECT_FALSE(window->QorvFFmpeg()->Preview());
    c.chbRealtimePreview->setChecked(true);
    EXPECT_TRUE(window->QorvFFmpeg()->Preview());

    // A shown group covers the player's group: none of the player's black picture shows in the
    // middle of the group (where no caption or check box lies).
    const auto playerShowsThrough = [&](QWidget* group) {
        const QRect area(group->mapTo(window.get(), QPoint()), group->size());
        const QImage shot = window->grab(area).toImage();
        for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y)
            for (int x = shot.width() / 4; x < shot.width() * 3 / 4; ++x)
                if (qGray(shot.pixel(x, y)) < 16) return true;
        return false;
    };
    for (const bool show : {true, false}) {
        test::ChangeProgramSettings(*window, [&](TProgramSettings& s) { s.ShowRTPreview = show; });
        // The driver's signal is sent by hand, so the window reacts as at a run's start without
        // any conversion.
        emit window->Driver()->RunStarted();
        EXPECT_EQ(c.gbFramePreview->isVisible(), show);
        if (show) {
            EXPECT_FALSE(playerShowsThrough(c.gbFramePreview));
        }
        emit window->Driver()->RunEnded(false);
        EXPECT_FALSE(c.gbFramePreview->isVisible());

        // The merge has a group of its own, so the same round is played again with the merge's
        // signal.
        emit window->MergeMode()->MergingChanged(true);
        EXPECT_EQ(c.gbFramePreview1->isVisible(), show);
        if (show) {
            EXPECT_FALSE(playerShowsThrough(c.gbFramePreview1));
        }
        // The merge engine delivers preview bitmaps only if the setting asks for them, so this
        // flag follows the group's visibility.
        EXPECT_EQ(window->QorvFFmpegMerge()->PreviewBitmap(), show);
        emit window->MergeMode()->MergingChanged(false);
        EXPECT_FALSE(c.gbFramePreview1->isVisible());
    }
}

// A file open in the player enables the snapshot button, which saves the player's picture named
// after the selected job's input.
TEST_F(MainWindowTest, SnapshotSavesThePlayersPictureOfTheSelectedJob) {
    auto window = CreateWindow();
    window->show();
    QDir().mkpath(DefaultOutput());
    const std::string clip = (DefaultOutput() + "/../clip.mp4").toStdString();
    test::MakeMediaFile(clip);
    // A folder of its own, so the final listing can demand exactly one file.
    QTemporaryDir snaps;
    window->SnapshotCommands().SetFolder(snaps.path().toStdString());
    test::ChangeProgramSettings(*window, [&](TProgramSettings& s) { s.ImageFormats = 3; }); // PNG
    window->ListCommands()->AddPaths({clip}, false);
    // Adding a file does not open it in the player; selecting its row does.
    ASSERT_FALSE(window->Controls().PreviewGroup->Snapshot->isEnabled());
    window->Controls().lvFiles->selectRow(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->Controls().PreviewGroup->Snapshot->isEnabled(); }, 8000));
    // The button may be enabled before the first picture has been decoded. Clicking then would
    // find no frame to save, so the test waits for one.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            qint64 pts = 0;
            return !window->Preview().Player().CurrentFrame(pts).Empty();
        },
        3000));
    window->Controls().PreviewGroup->Snapshot->click();
    // The name comes from the input "clip.mp4", the ending from the image format chosen above.
    EXPECT_EQ(QDir(snaps.path()).entryList(QDir::Files), QStringList{"clip.png"});
}

} // namespace
} // namespace lumavid

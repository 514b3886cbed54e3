/*
 * Checks the profile editor and its name dialog against a temporary catalogue file with two video
 * profiles and one audio profile. The editor, the editing object and a second pair of selectors,
 * which plays the part of the main window, share one catalogue in memory. A change made in the
 * editor goes through the editing object, whose signal makes the main selectors follow. The tests
 * compare the catalogue in memory with the file on disk, since some actions change the first alone
 * and others store as well.
 */
#include "app/profiles/Settings.h"

#include "app/profiles/ProfileEditing.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/ui/Messages.h"
#include "core/profiles/ProfileScrambler.h"
#include "core/settings/IniFile.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

// The values in force stand before the plus sign and the choices offered for them after it, in the
// same order: size, video codec, frame rate, video bit rate, sample rate, audio codec, channels,
// audio bit rate.
std::string Profile(const std::string& title, const std::string& lists) {
    return title + "||Caption of " + title + "||4&MP4@320*240&mpeg4&Original&384&44100&aac&2&128+" +
           lists;
}
// Eight lists separated by &, with | between the choices. The current values of Profile appear in
// them, so each box can select its entry; channel value 2 is the second of "1|2" and gives index
// 1.
const std::string VideoLists = "320*240|640*480&mpeg4|h264&Original|25&384|768&44100|48000&aac&1|2&"
                               "96|128";

QStringList Texts(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lumavid-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
        FFile = (FFolder / "Lumavid.qrv").string();
        TIniFile ini(FFile);
        // The writes are gathered and stored by UpdateFile in one go, which has to happen before
        // the catalogue is loaded from the file.
        ini.SetAutoSave(false);
        ini.WriteString("Video", "ii", "4");
        for (const char* item : {"Small", "Large"})
            ini.WriteString("Video", item, EncodeProfileValue(Profile(item, VideoLists)));
        ini.WriteString("Audio", "ii", "15");
        ini.WriteString("Audio", "Song",
                        EncodeProfileValue(Profile("Song", "&&&&44100&aac&1|2&128")));
        ini.UpdateFile();
        FCatalogue.Load(FFile);
        FEditing = std::make_unique<TProfileEditing>(FCatalogue, FFile);
        FMain = std::make_unique<TProfileSelectors>(&FMainCategories, &FMainItems, FCatalogue);
        // Connected before any editor exists, so every change an editor makes reaches the main
        // lists.
        QObject::connect(FEditing.get(), &TProfileEditing::ProfileChanged, FMain.get(),
                         [this](const TProfileChange& c) { FMain->Follow(c, false); });
        FMain->Reset(0, 1);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    // An editor whose name dialog answers with name (nothing: cancelled).
    std::unique_ptr<TfrmSettings> Editor(int category, int item,
                                         std::optional<TProfileName> name = std::nullopt) {
        auto editor = std::make_unique<TfrmSettings>(*FEditing, category, item);
        // Replaces the modal name dialog with a fixed answer, so that a test does not wait for
        // input. The name is captured by value because the editor outlives this call.
        editor->AskName = [name](TUserDefinedMode, const TProfileName&, TProfileNameCheckFn) {
            return name;
        };
        return editor;
    }

    fs::path FFolder;
    std::string FFile;
    // The catalogue stands before the editing object and the selectors that are built on it, so it
    // is destroyed after them.
    TProfileCatalogue FCatalogue;
    std::unique_ptr<TProfileEditing> FEditing;
    QComboBox FMainCategories, FMainItems;
    std::unique_ptr<TProfileSelectors> FMain;
};

TEST_F(SettingsTest, OpensAtTheCallersSelectionWithTheProfilesChoices) {
    auto editor = Editor(0, 1);
    EXPECT_EQ(editor->cbxProfile2->currentText(), "Large");
    EXPECT_EQ(Texts(*editor->cmbResolution), (QStringList{"320*240", "640*480"}));
    EXPECT_EQ(editor->cmbResolution->currentText(), "320*240");
    EXPECT_EQ(Texts(*editor->cmbVEncoder), (QStringList{"MPEG4", "H264"}));
    EXPECT_EQ(editor->cmbChannel->currentIndex(), 1);
    // The profiles that come with the catalogue offer fixed choices and cannot be renamed or
    // deleted; free entry is checked below for user defined ones.
    EXPECT_FALSE(editor->cmbResolution->isEditable());
    EXPECT_FALSE(editor->pupmenuModify->isEnabled());
    EXPECT_FALSE(editor->pupmenuDelete->isEnabled());
    EXPECT_TRUE(editor->gbVideo->isEnabled());

    // Song has empty lists for the four video values, which turns the video group off and leaves
    // its boxes empty.
    editor->cbxProfile1->setCurrentIndex(1); // an audio-only profile
    EXPECT_FALSE(editor->gbVideo->isEnabled());
    EXPECT_EQ(editor->cmbResolution->count(), 0);
}

TEST_F(SettingsTest, OkAppliesUntilTheEndSaveAsDefaultStores) {
    // The stored text is kept in its encoded form, so the later comparison notices any rewriting
    // of the entry.
    const std::string file = TIniFile(FFile).ReadString("Video", "Large", "");
    auto editor = Editor(0, 1);
    editor->cmbVBitRate->setCurrentIndex(1);
    editor->btnOKClick();
    EXPECT_TRUE(editor->OKMark());
    // OK changes the catalogue in memory, from 384 to 768, and leaves the file as it was.
    EXPECT_NE(FCatalogue.Cell(0, 1).find("&768&"), std::string::npos);
    EXPECT_EQ(TIniFile(FFile).ReadString("Video", "Large", ""), file);

    auto second = Editor(0, 0);
    second->cmbVEncoder->setCurrentIndex(1);
    second->btnDefaultClick();
    EXPECT_FALSE(second->OKMark());
    // A second catalogue read from the file shows what was really stored, apart from the changes
    // in memory.
    TProfileCatalogue reloaded;
    reloaded.Load(FFile);
    EXPECT_NE(reloaded.Cell(0, 0).find("@320*240&h264&"), std::string::npos);
    // Large still has 768 in memory, but storing Small must not carry that along: the file keeps
    // the old profile.
    EXPECT_EQ(reloaded.Cell(0, 1), Profile("Large", VideoLists).insert(0, "Video||Large||"));
}

TEST_F(SettingsTest, SaveAsModifyAndDeleteKeepEveryListInStep) {
    // Counts the choices reported by the main lists; it has to stay at 0 while they follow the
    // editor.
    QSignalSpy mainChoices(FMain.get(), &TProfileSelectors::ItemChanged);
    auto editor = Editor(0, 1, TProfileName{"Mine", "My phone"});
    editor->cmbResolution->setCurrentIndex(1);
    editor->pupmenuSaveasClick();
    // The new category is selected in the editor and in the main lists, which do not take it
    // for a choice of the user.
    EXPECT_EQ(Texts(*editor->cbxProfile1), (QStringList{"Video", "Audio", "User defined"}));
    EXPECT_EQ(editor->cbxProfile2->currentText(), "Mine");
    EXPECT_EQ(FMainCategories.currentText(), "User defined");
    EXPECT_EQ(FMainItems.currentText(), "Mine");
    EXPECT_EQ(mainChoices.count(), 0);
    EXPECT_TRUE(editor->pupmenuModify->isEnabled());
    EXPECT_TRUE(editor->cmbResolution->isEditable());
    // The new profile takes the size set in the editor before saving, not the one stored with
    // Large.
    EXPECT_EQ(editor->cmbResolution->currentText(), "640*480");
    EXPECT_EQ(editor->CurrentUserDefinedCaption(), "Mine");

    // The replaced function also checks what the editor passes on: the rename mode and the present
    // names as a starting point.
    editor->AskName = [](TUserDefinedMode mode, const TProfileName& name, TProfileNameCheckFn) {
        EXPECT_EQ(mode, TUserDefinedMode::Rename);
        EXPECT_EQ(name, (TProfileName{"Mine", "My phone"}));
        return std::optional<TProfileName>({"Renamed", "Other"});
    };
    editor->pupmenuModifyClick();
    EXPECT_EQ(FMainItems.currentText(), "Renamed");
    EXPECT_EQ(editor->cbxProfile2->currentText(), "Renamed");

    // The recorder answers the question with Yes, without which nothing would be deleted.
    TMessageRecorder answerYes(true);
    editor->pupmenuDeleteClick();
    ASSERT_EQ(answerYes.Messages().size(), 1u);
    EXPECT_EQ(answerYes.Messages()[0].Text, "Are you sure you want to delete this profile?");
    // The deleted profile was the last of its category, so the category leaves both lists and the
    // selection moves to Audio, the last one left.
    EXPECT_EQ(Texts(FMainCategories), (QStringList{"Video", "Audio"}));
    EXPECT_EQ(FMainCategories.currentText(), "Audio");
    EXPECT_EQ(Texts(*editor->cbxProfile1), (QStringList{"Video", "Audio"}));
    EXPECT_EQ(mainChoices.count(), 0);
    // In the file the section remains with its ii entry alone; a section without profiles is not
    // offered as a category.
    EXPECT_EQ(TIniFile(FFile).ReadSection("User defined"), (std::vector<std::string>{"ii"}));
}

TEST_F(SettingsTest, BadValuesAndAChangedFileAreReportedAndChangeNothing) {
    auto editor = Editor(0, 0, TProfileName{"Mine", "c"});
    editor->pupmenuSaveasClick();
    // The user defined category is the third, hence index 2; the copy serves to prove that the
    // refused values left no trace.
    const std::string cell = FCatalogue.Cell(2, 0);
    TMessageRecorder messages;
    // One fault in each pair: x in place of *, the width 321, a rate of zero and a rate that is no
    // number. OK and save as default both refuse each pair, which gives 4 * 2 = 8 messages.
    for (auto [size, rate] :
         {std::pair{"320x240", "25"}, {"321*240", "25"}, {"320*240", "0"}, {"320*240", "abc"}}) {
        editor->cmbResolution->setEditText(size);
        editor->cmbFrameRate->setEditText(rate);
        editor->btnOKClick();
        editor->btnDefaultClick();
    }
    ASSERT_EQ(messages.Messages().size(), 8u);
    EXPECT_EQ(messages.Messages()[0].Text, "Input format is wrong!");
    EXPECT_FALSE(editor->OKMark());
    EXPECT_EQ(FCatalogue.Cell(2, 0), cell);

    // The file is extended behind the editor's back; the braces close the stream, so the text is
    // on disk before the next save.
    messages.Clear();
    { std::ofstream(FFile, std::ios::app) << "[Other]\r\n"; }
    editor->cmbResolution->setEditText("640*480");
    // A fraction is a valid rate. With both values in order, the changed file is the one reason
    // left to refuse.
    editor->cmbFrameRate->setEditText("30000/1001");
    editor->btnDefaultClick();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].Text.startsWith("The profile file was changed"))
        << messages.Messages()[0].Text.toStdString();
    EXPECT_EQ(FCatalogue.Cell(2, 0), cell);
}

TEST(UserDefinedTest, RefusesUnusableNamesAndAsksBeforeOverwriting) {
    TProfileNameCheck answer = TProfileNameCheck::EmptyTitle;
    std::string checkedTitle;
    // Answers with whatever answer holds at that moment, so a test can switch the outcome between
    // two presses of OK, and notes the title it was asked about.
    const auto check = [&](const std::string& title, const std::string&) {
        checkedTitle = title;
        return answer;
    };
    {
        TMessageRecorder messages(false);
        TfrmUserDefined dialog(TUserDefinedMode::SaveAs, {" Padded ", "c"}, check);
        EXPECT_EQ(dialog.windowTitle(), "Save Profile As");
        // Each of these answers brings one message and leaves the dialog without a result.
        for (TProfileNameCheck refused :
             {TProfileNameCheck::EmptyTitle, TProfileNameCheck::EmptyCaption,
              TProfileNameCheck::BadTitle, TProfileNameCheck::BadCaption}) {
            answer = refused;
            dialog.btnOkClick();
            EXPECT_FALSE(dialog.Result());
        }
        // The title reaches the check without the blanks around it.
        EXPECT_EQ(checkedTitle, "Padded");
        ASSERT_EQ(messages.Messages().size(), 4u);
        EXPECT_EQ(messages.Messages()[0].Text, "Please enter a title.");
        answer = TProfileNameCheck::TitleExists; // answered No
        dialog.btnOkClick();
        EXPECT_FALSE(dialog.Result());
        // Declining to overwrite closes the dialog as rejected, with no name handed back.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // The blanks inside the quotes belong to the message, as the rename case shows with the
        // unpadded title Old.
        EXPECT_EQ(messages.Messages().back().Text,
                  "The profile \" Padded \" already exists. Do you want to overwrite it?");
    }
    {
        TMessageRecorder messages(false);
        TfrmUserDefined dialog(TUserDefinedMode::Rename, {"Old", "c"}, check);
        EXPECT_EQ(dialog.windowTitle(), "Modify Profile");
        // The answer is still TitleExists from the block above. When renaming, this is a plain
        // refusal and not a question about overwriting.
        dialog.btnOkClick(); // another profile has the title: refused
        EXPECT_FALSE(dialog.Result());
        EXPECT_EQ(messages.Messages().back().Text, "Another profile is already named \" Old \".");
        answer = TProfileNameCheck::Accepted;
        dialog.edCaption->setText("New caption ");
        dialog.btnOkClick();
        // The blank after the caption is cut off here as well.
        EXPECT_EQ(dialog.Result(), (TProfileName{"Old", "New caption"}));
        EXPECT_FALSE(dialog.Overwrite());
    }
    TMessageRecorder yes(true);
    TfrmUserDefined dialog(TUserDefinedMode::SaveAs, {"Mine", "c"}, check);
    answer = TProfileNameCheck::TitleExists;
    dialog.btnOkClick();
    EXPECT_EQ(dialog.Result(), (TProfileName{"Mine", "c"}));
    // The flag tells the caller that the name is taken and that the user agreed to replace that
    // profile.
    EXPECT_TRUE(dialog.Overwrite());
}

} // namespace
} // namespace lumavid

// Where the program keeps a person's files on a Linux desktop: converted files in the desktop's
// videos folder, the settings in the configuration folder even when the program folder could
// take them, and the settings an earlier version kept beside the program carried over.

#include "core/settings/IniFile.h"
#include "e2e/UserSession.h"
#include "support/CliTestSupport.h"
#include "support/FileBytes.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>

namespace lumavid::e2e {
namespace {

namespace fs = std::filesystem;
using test::CliTest;
using test::TCliResult;

// HOME has to be set, because a std::string cannot be built from the null pointer that getenv
// gives for an unset variable.
std::string Home() {
    return std::getenv("HOME");
}

std::string ConfigHome() {
    return std::getenv("XDG_CONFIG_HOME");
}

// The desktop names the videos folder in its own language.
void NameTheVideosFolder(const std::string& name) {
    // "$HOME" is written as it stands, for the reader of the file to expand. The file has no entry
    // for pictures, and its videos entry comes second, so it has to be found by its key.
    test::WriteBytes(ConfigHome() + "/user-dirs.dirs",
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_VIDEOS_DIR=\"$HOME/" + name +
                         "\"\n");
}

// The default tells an absent key from one stored empty, and a new TIniFile at each call avoids
// values held from an earlier read.
std::string StoredOption(const std::string& file, const std::string& key) {
    return TIniFile(file).ReadString("Options", key, "<missing>");
}

using DesktopFoldersTest = TUserSession;

TEST_F(DesktopFoldersTest, AFirstStartConvertsIntoLumavidInTheDesktopsVideosFolder) {
    // Written before the window is first asked for, so that the start itself has to find the name.
    NameTheVideosFolder("Filme");
    const std::string clip = MakeInput("beach.mp4", PhoneClip(1.0));

    Window();
    const std::string folder = Home() + "/Filme/Lumavid";
    EXPECT_EQ(OutputFolder(), folder);
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({clip});
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(Names(folder), std::vector<std::string>{"beach.mp4"});
    // With no pictures entry in user-dirs.dirs, the English folder name is expected here beside
    // the German videos folder.
    EXPECT_TRUE(fs::is_directory(Home() + "/Pictures/Lumavid")) << "the snapshot folder";
}

TEST_F(DesktopFoldersTest, SettingsGoToTheConfigurationFolderThoughTheProgramFolderIsWritable) {
    Window();
    // Set before the click on Options, so that the dialog meets its handler as soon as it opens.
    OnDialog([this](QDialog& dialog) {
        dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
        // A click flips the box, so the "0" expected below also relies on the option being on at
        // first. The box is found by its text: with another label nothing is clicked and the
        // stored value gives it away.
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->text() == "Automatically check for new versions") Click(box);
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "OK") Click(button);
    });
    Click(Window().Controls().btnOptions);
    OnDialog({});

    EXPECT_EQ(StoredOption(ConfigHome() + "/Lumavid/Options.qrs", "AutoCheckNewVer"), "0");
    // ProgramFolder() ends with a separator, so the file name is appended directly.
    EXPECT_FALSE(fs::exists(ProgramFolder().toStdString() + "Options.qrs"));
}

TEST_F(DesktopFoldersTest, AnOptionsFileBesideTheProgramKeepsItsOutputFolder) {
    const std::string saved = Temp.File("my conversions");
    fs::create_directories(saved);
    const std::string old = ProgramFolder().toStdString() + "Options.qrs";
    const std::string kept = test::Utf16File(
        "[Options]\r\nRunMode=1\r\nShowRunMode=0\r\nVideoOPP=" + saved + "\r\nThreadCount=3\r\n");
    // Leaves the file beside the program as the only source of settings; fs::remove does not fail
    // if there is nothing to remove.
    fs::remove(ConfigHome() + "/Lumavid/Options.qrs"); // as an earlier version left things
    test::WriteBytes(old, kept);
    // Gives the default a different answer: if the saved folder were ignored, the output folder
    // would be Filme/Lumavid and not "my conversions".
    NameTheVideosFolder("Filme");

    Window();
    EXPECT_EQ(OutputFolder(), saved);
    EXPECT_EQ(Window().ProgramSettings().ThreadCount, 3);
    ASSERT_TRUE(CloseWindow());
    const std::string options = ConfigHome() + "/Lumavid/Options.qrs";
    EXPECT_EQ(StoredOption(options, "VideoOPP"), saved);
    // The old file has no profile1, so finding it here shows that the program wrote its own
    // settings and did not merely copy the file.
    EXPECT_NE(StoredOption(options, "profile1"), "<missing>") << "written here from now on";
    // The old file is only read: its bytes must be the same after a whole session, closing
    // included.
    EXPECT_EQ(test::ReadBytes(old), kept);
}

// lumavid-cli without --output writes where the desktop program would.
TEST_F(CliTest, WithoutAnOutputFolderTheCliConvertsIntoTheDesktopsVideosFolder) {
    NameTheVideosFolder("Filme");
    const std::string in = Folder("in");
    test::TMediaSpec spec;
    spec.Duration = 1.0;
    test::MakeMediaFile(in + "/beach.mp4", spec);

    const TCliResult result =
        Run({"convert", "--profile", "iPod/iPod Video 320x240", in + "/beach.mp4"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    // The whole standard output is compared, so anything printed besides the path and its newline
    // fails the test.
    EXPECT_EQ(result.Out, Home() + "/Filme/Lumavid/beach_ipod.mp4\n");
    EXPECT_TRUE(fs::exists(Home() + "/Filme/Lumavid/beach_ipod.mp4"));
}

} // namespace
} // namespace lumavid::e2e

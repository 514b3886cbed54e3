// The snapshot button and the snapshot folder menu of the main window.

#include "app/preview/SnapshotCommands.h"

#include "ProgramFolder.h"
#include "ProgramSettingsChange.h"
#include "app/ui/Messages.h"
#include "app/window/MainFrm.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/settings/AppPaths.h"
#include "core/settings/OptionsFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

// Runs the snapshot commands inside a real main window, with its program folder, home and snapshot
// folder all temporary. SetUp replaces what the commands ask for from outside: the input's name,
// the target folder and the way the settings are opened, which here only counts. Each test then
// supplies the picture or the folder chooser it needs and looks at the files, messages and stored
// folder that result.
class SnapshotCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString folder = test::LayOutProgramFolder(FProgram.path());
        Window = std::make_unique<TfrmMain>(folder);
        Commands = &Window->SnapshotCommands();
        Commands->SetSettingsOpener([this] { ++SettingsOpened; });
        Commands->SetInputSource([] { return std::string("/videos/movie.avi"); });
        Commands->SetFolder(FSnaps.path().toStdString());
    }

    QStringList SnapshotFiles() const { return QDir(FSnaps.path()).entryList(QDir::Files); }

    test::TTestHome FHome;
    QTemporaryDir FProgram, FSnaps;
    TMessageRecorder Messages;
    // Declared after the folders and the recorder, so it is destroyed before them. Commands points
    // into this window and is valid only while it lives.
    std::unique_ptr<TfrmMain> Window;
    TSnapshotCommands* Commands = nullptr;
    int SettingsOpened = 0;
};

TEST_F(SnapshotCommandsTest, SavesThePlayersPictureInTheChosenFormat) {
    Commands->SetPictureSource([] { return TBitmap(40, 30); });
    QSignalSpy saved(Commands, &TSnapshotCommands::SnapshotSaved);
    // Format 3 writes .png files and format 5, set further down, .hdp files.
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ImageFormats = 3; });
    Window->Controls().PreviewGroup->Snapshot->click(); // disabled until the player has a file open
    EXPECT_TRUE(SnapshotFiles().isEmpty());
    // Called directly, which gets past the disabled button.
    Commands->TakeSnapshot();
    Commands->TakeSnapshot();
    test::ChangeProgramSettings(*Window, [&](TProgramSettings& s) { s.ImageFormats = 5; });
    Commands->TakeSnapshot();
    // The name comes from the input, movie.avi. The second PNG finds movie.png taken and becomes
    // movie_1.png; the .hdp file clashes with neither. The folder is listed by name, so the .hdp
    // file comes first although it was saved last.
    EXPECT_EQ(SnapshotFiles(), (QStringList{"movie.hdp", "movie.png", "movie_1.png"}));
    EXPECT_EQ(saved.count(), 3);
    EXPECT_TRUE(Messages.Messages().empty());

    Commands->SetPictureSource([] { return TBitmap(); }); // the player shows nothing
    Commands->TakeSnapshot();
    // An empty picture writes no file, so the count stays at three.
    EXPECT_EQ(SnapshotFiles().size(), 3);
}

TEST_F(SnapshotCommandsTest, InvalidFolderSaysSoAndOpensTheSettings) {
    Commands->SetPictureSource([] { return TBitmap(40, 30); });
    // This folder is never created, so the snapshot must stop before writing and lead the user to
    // the settings.
    Commands->SetFolder(FSnaps.path().toStdString() + "/gone");
    Commands->TakeSnapshot();
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Messages.Messages()[0].Text,
              "Snapshot output folder is invalid! You need to select a valid folder. ");
    EXPECT_EQ(SettingsOpened, 1);
    EXPECT_TRUE(SnapshotFiles().isEmpty());
}

TEST_F(SnapshotCommandsTest, ChosenFolderIsStoredAtOnceAndADiscFolderIsRefused) {
    const QString chosen = FSnaps.path() + "/new";
    QDir().mkpath(chosen);
    bool onDisc = true;
    // The first function stands for the folder dialog, the second tells whether the folder is on a
    // disc. It reads onDisc by reference, so the same chooser first refuses and then accepts.
    Commands->SetFolderChooser(
        TFolderChooser([&](QWidget*, const QString&, const QString&) { return chosen; },
                       [&](const QString&) { return onDisc; }));
    const std::string before = Commands->Folder();
    Commands->ChooseFolder();
    EXPECT_EQ(Commands->Folder(), before);
    onDisc = false;
    Commands->ChooseFolder();
    EXPECT_EQ(Commands->Folder(), chosen.toStdString());
    // Read back from the stored settings while the window is still open, so the choice does not
    // wait for the program to close.
    EXPECT_EQ(ReadImgOPP(), chosen.toStdString());

    QString opened;
    Commands->SetFolderOpener([&](const QString& folder) { opened = folder; });
    // The menu must open the folder just chosen, not the one set in SetUp.
    Window->Menus().pupmenuOpenfolder->trigger();
    EXPECT_EQ(opened, chosen);
}

} // namespace
} // namespace lumavid

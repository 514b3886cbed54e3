// The program settings dialog's rules without a display: leaving, what is handed back and what is
// stored; the folder test for optical discs; the update check's reading of the server's answer.

#include "core/settings/AppPaths.h"
#include "core/settings/IniFile.h"
#include "core/settings/LanguageChoice.h"
#include "core/settings/MainSetValues.h"
#include "core/settings/OptionsFile.h"
#include "core/settings/Platform.h"
#include "core/settings/UpdateInfo.h"
#include "support/FileBytes.h"
#include "support/MediaFixtures.h"
#include "support/PrivateHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TTempFolder;
using test::Utf16File;
using test::WriteBytes;

// Each test gets its own folder tree and an options file that holds a single key, ThreadCount=55.
// That value lies above the accepted maximum of 20, so a test can tell whether the key was kept,
// overwritten or limited on reading.
class SettingsRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(FOutput);
        fs::create_directories(FSnapshot);
        SetAppPath(FFolder.Path().string());
        WriteBytes(OptionsFile(), Utf16File("[Options]\r\nThreadCount=55\r\n"));
    }

    // Fills in just the two folders, both of which exist. The other values keep their defaults,
    // and the cancel test relies on these: one thread, ShowRunMode on and an empty Language.
    TMainSetValues Given() const {
        TMainSetValues v;
        v.OutputFolder = FOutput;
        v.SnapshotFolder = FSnapshot;
        return v;
    }

    // Must stay the first member: FHome, FOutput and FSnapshot are initialised from it, in
    // declaration order, and it is destroyed after them.
    TTempFolder FFolder;
    test::TPrivateHome FHome{FFolder.Path() / "home"}; // the options file is kept there
    std::string FOutput = FFolder.File("out");
    std::string FSnapshot = FFolder.File("snap");
};

TEST_F(SettingsRulesTest, LeavingNeedsTheOutputFolderFirstThenTheSnapshotFolder) {
    TMainSetValues v = Given();
    EXPECT_EQ(CheckMainSetFolders(v), TMainSetLeave::Leave);
    v.SnapshotFolder = FFolder.File("removed");
    EXPECT_EQ(CheckMainSetFolders(v), TMainSetLeave::InvalidSnapshotFolder);
    // Both folders are wrong from here on, so the answer shows that the output folder is checked
    // first. An empty name counts as invalid.
    v.OutputFolder = "";
    EXPECT_EQ(CheckMainSetFolders(v), TMainSetLeave::InvalidOutputFolder);
    // The path exists but is a regular file, so a check for mere existence would wrongly let the
    // dialog be left.
    v.OutputFolder = FFolder.File("file");
    WriteBytes(v.OutputFolder, "not a folder");
    EXPECT_EQ(CheckMainSetFolders(v), TMainSetLeave::InvalidOutputFolder);
}

TEST_F(SettingsRulesTest, CancelHandsBackOnlyTheFolders) {
    const TMainSetValues given = Given();
    TMainSetValues edited = given;
    // The order is thread count, thread priority, preview, after done, image formats, automatic
    // check. Each value tested below differs from its default, so a mix-up of given and edited
    // shows.
    edited.Settings = {4, 3, false, 0, 5, false};
    edited.ShowRunMode = false;
    // The two folders are swapped, so handing back the given ones or exchanging the fields would
    // fail the checks below.
    edited.OutputFolder = FSnapshot;
    edited.SnapshotFolder = FOutput;
    edited.Language = "De.lang";

    const TMainSetValues cancelled = LeftMainSetValues(given, edited, false);
    EXPECT_EQ(cancelled.Settings.ThreadCount, 1);
    EXPECT_TRUE(cancelled.ShowRunMode);
    EXPECT_EQ(cancelled.OutputFolder, FSnapshot);
    EXPECT_EQ(cancelled.SnapshotFolder, FOutput);
    EXPECT_EQ(cancelled.Language, "");

    const TMainSetValues accepted = LeftMainSetValues(given, edited, true);
    EXPECT_EQ(accepted.Settings.ThreadCount, 4);
    EXPECT_EQ(accepted.Settings.ImageFormats, 5);
    EXPECT_FALSE(accepted.ShowRunMode);
    EXPECT_EQ(accepted.Language, "De.lang");
}

TEST_F(SettingsRulesTest, OkStoresEveryKeyCancelOnlyTheFolders) {
    TMainSetValues v = Given();
    v.Settings = {4, 0, false, 3, 2, false};
    v.ShowRunMode = false;
    v.Language = "De.lang";

    // This store has to run first, while the file still holds only its starting key. The byte
    // comparison then shows that ThreadCount stays 55 although v holds 4, that the two folder keys
    // are appended in this order, and that the encoding and line ends are kept.
    StoreMainSetValues(v, false);
    EXPECT_EQ(ReadBytes(OptionsFile()), Utf16File("[Options]\r\nThreadCount=55\r\nVideoOPP=" +
                                                  FOutput + "\r\nImgOPP=" + FSnapshot + "\r\n"));

    // Now the key already in the file is replaced too: ThreadCount goes from 55 to 4. The numbers
    // in v are all within range, so reading them back does not alter them.
    StoreMainSetValues(v, true);
    const TProgramSettings s = ReadProgramSettings();
    EXPECT_EQ(s.ThreadCount, 4);
    EXPECT_EQ(s.ThreadPriority, 0);
    EXPECT_FALSE(s.ShowRTPreview);
    EXPECT_EQ(s.AfterDone, 3);
    EXPECT_EQ(s.ImageFormats, 2);
    EXPECT_FALSE(s.AutoCheckNewVer);
    EXPECT_FALSE(ReadRunMode().ShowRunMode);
    EXPECT_EQ(ReadVideoOPP(), FOutput);
    EXPECT_EQ(ReadImgOPP(), FSnapshot);
    EXPECT_EQ(ReadLanguageChoice(), "De.lang");
}

TEST_F(SettingsRulesTest, ReadOnlyOptionsFileIsRefusedAndLeftAsItWas) {
    const std::string before = ReadBytes(OptionsFile());
    // Asserted, because without the changed mode the refusals below would prove nothing.
    ASSERT_EQ(chmod(OptionsFile().c_str(), 0444), 0);
    TMainSetValues v = Given();
    v.Settings.ThreadCount = 8;
    EXPECT_THROW(StoreMainSetValues(v, true), TIniFileError);
    // The run mode is written to the same file by another function, which has to refuse in the
    // same way.
    EXPECT_THROW(WriteRunMode({2, false}), TIniFileError);
    EXPECT_EQ(ReadBytes(OptionsFile()), before);
    // The mode is compared as well as the bytes. Writing a new file and renaming it over the old
    // one needs write permission on the folder only, so it could replace a read-only file and lose
    // its mode.
    EXPECT_EQ((fs::status(OptionsFile()).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(SettingsRulesTest, OutOfRangeValuesAreBroughtIntoRangeAsAtStart) {
    // Thread count moves to the nearest end of 1 to 20: 0 becomes 1 and 21 becomes 20. Image
    // format 6 falls back to 0 instead, although 2 is a valid value.
    const TProgramSettings n = NormalizeProgramSettings({0, 7, true, -1, 6, true});
    EXPECT_EQ(n.ThreadCount, 1);
    EXPECT_EQ(n.ThreadPriority, 2);
    EXPECT_EQ(n.AfterDone, 1);
    EXPECT_EQ(n.ImageFormats, 0);
    EXPECT_EQ(NormalizeProgramSettings({21, 3, true, 5, 5, true}).ThreadCount, 20);
    // Reading applies the same limits, so the 55 written by SetUp arrives as 20 while the file
    // itself is unchanged.
    EXPECT_EQ(ReadProgramSettings().ThreadCount, 20) << "ThreadCount=55 in the file";
}

TEST(OpticalDiscTest, OnlyIso9660AndUdfAreOpticalDiscs) {
    // The function takes the file system's magic number, as Linux statfs reports it, so no disc is
    // needed here. The first is ISO 9660, the second UDF.
    EXPECT_TRUE(IsOpticalDiscFileSystem(0x9660));
    EXPECT_TRUE(IsOpticalDiscFileSystem(0x15013346));
    EXPECT_FALSE(IsOpticalDiscFileSystem(0xEF53));     // ext4
    EXPECT_FALSE(IsOpticalDiscFileSystem(0x01021994)); // tmpfs
    TTempFolder folder;
    EXPECT_FALSE(IsOpticalDiscFolder(folder.Path().string()));
    // A path that does not exist answers false and raises no error.
    EXPECT_FALSE(IsOpticalDiscFolder(folder.File("missing")));
}

TEST(UpdateInfoTest, OnlyAShortDecimalNumberIsAVersion) {
    // White space around the number is accepted, but signs, inner blanks and trailing text are
    // not. 30 blanks and "12" make 32 bytes and pass; one blank more fails. The body with a NUL
    // needs its explicit length 9, or the string would end at "2010", a valid number. Its literal
    // is split because "\0" followed directly by "0310" would be read as the octal escape \003.
    const struct {
        std::string Body;
        std::optional<long long> Version;
    } cases[] = {
        {"20100309", 20100309},
        {"20100310\r\n", 20100310},
        {"  20991231\n", 20991231},
        {"0", 0},
        {"999999999999999999", 999999999999999999},
        {"9999999999999999999", std::nullopt}, // more than 18 digits
        {"", std::nullopt},
        {"\r\n", std::nullopt},
        {"+20100310", std::nullopt},
        {"-1", std::nullopt},
        {"2010 0310", std::nullopt},
        {"20100310abc", std::nullopt},
        {"<html>404</html>", std::nullopt},
        {"[Update]\nVersion=20100310", std::nullopt},
        {std::string("2010\0"
                     "0310",
                     9),
         std::nullopt},
        {std::string(30, ' ') + "12", 12},
        {std::string(31, ' ') + "12", std::nullopt}, // longer than the bytes read
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseUpdateVersion(c.Body), c.Version) << '"' << c.Body << '"';
}

TEST(UpdateInfoTest, OutcomeComparesWithThisVersion) {
    // Only a greater number counts as newer; an equal or older one reports the latest version. An
    // answer that could not be parsed arrives as nullopt and becomes a network error.
    EXPECT_EQ(UpdateOutcome(ProgramVersionNumber + 1), TUpdateOutcome::NewerVersion);
    EXPECT_EQ(UpdateOutcome(ProgramVersionNumber), TUpdateOutcome::LatestVersion);
    EXPECT_EQ(UpdateOutcome(20090101), TUpdateOutcome::LatestVersion);
    EXPECT_EQ(UpdateOutcome(std::nullopt), TUpdateOutcome::NetworkError);
}

TEST_F(SettingsRulesTest, UpdateServerIsASettingWithTheMakersDefault) {
    EXPECT_EQ(UpdateServer(), DefaultUpdateServer);
    EXPECT_EQ(UpdateFileAddress(UpdateServer()), "http://www.qorvsoft.com/update/Lumavid.ini");
    // The stored server ends in a slash, and the addresses built from it still have just one
    // before the path. The new value is used by the next call.
    WriteOptionString("UpdateServer", "http://127.0.0.1:8080/");
    EXPECT_EQ(UpdateFileAddress(UpdateServer()), "http://127.0.0.1:8080/update/Lumavid.ini");
    EXPECT_EQ(DownloadPageAddress(UpdateServer()), "http://127.0.0.1:8080/download.php?aid=0");
    // An empty value counts as no setting, so the default comes back.
    WriteOptionString("UpdateServer", "");
    EXPECT_EQ(UpdateServer(), DefaultUpdateServer);
}

} // namespace
} // namespace lumavid

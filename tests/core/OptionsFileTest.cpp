/*
 * Checks where the options file is kept, how its values are read and written, and which folders
 * the program falls back to. Each fixture test gets its own program and home folders, and paths
 * follow the environment as it stands at the call, so a test can redirect them halfway by setting
 * XDG_CONFIG_HOME. Reads turn missing or bad values into defaults, while a write that finds no
 * place for the file throws. The last tests cover the desktop's user-dirs.dirs, from which the
 * video and picture folders are taken.
 */
#include "core/settings/OptionsFile.h"

#include "base/TextEncoding.h"
#include "core/settings/AppPaths.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/Platform.h"
#include "support/Environment.h"
#include "support/FileBytes.h"
#include "support/MediaFixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::TEnvironment;
using test::TTempFolder;

using test::ReadBytes;
using test::Utf16File;
using test::WriteBytes;

// A program folder and a home folder in a temporary folder; the language texts are the defaults.
class OptionsFileTest : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME is removed so that a value set on the test machine cannot lead the paths out
    // of the temporary home. Loading a language file that does not exist brings back the default
    // texts, whatever an earlier test loaded.
    void SetUp() override {
        fs::create_directories(FProgram);
        fs::create_directories(FHome);
        FEnvironment.Set("HOME", FHome);
        FEnvironment.Set("XDG_CONFIG_HOME", std::nullopt);
        SetAppPath(FProgram);
        LoadLanguageFile(FFolder.File("missing.lang"));
    }

    void WriteOptions(const std::string& lines) { WriteBytes(OptionsFile(), Utf16File(lines)); }

    // Has to stay above the two paths: members are initialised in the order of declaration, and
    // both initialisers call FFolder.File.
    TTempFolder FFolder;
    std::string FProgram = FFolder.File("program");
    std::string FHome = FFolder.File("home");
    TEnvironment FEnvironment;
};

TEST_F(OptionsFileTest, FirstStartCreatesTheFileAndReadsDefaults) {
    EXPECT_TRUE(EnsureOptionsFile());
    EXPECT_EQ(OptionsFile(), FHome + "/.config/Lumavid/Options.qrs")
        << "settings are kept with the user's, also when the program folder is writable";
    EXPECT_FALSE(fs::exists(FProgram + "/Options.qrs"));
    // FF FE is the byte order mark of little-endian UTF-16, and the s suffix keeps the zero bytes
    // in the literal. The new file holds just the section line, so the defaults below come from
    // the readers and not from stored values.
    EXPECT_EQ(ReadBytes(OptionsFile()), "\xFF\xFE[\0O\0p\0t\0i\0o\0n\0s\0]\0\r\0\n\0"s);

    const TProgramSettings s = ReadProgramSettings();
    EXPECT_EQ(s.ThreadCount, 1);
    EXPECT_EQ(s.ThreadPriority, 2);
    EXPECT_TRUE(s.ShowRTPreview);
    EXPECT_EQ(s.AfterDone, 1) << "a fresh installation opens the output folder";
    EXPECT_EQ(s.ImageFormats, 0);
    EXPECT_TRUE(s.AutoCheckNewVer);
    EXPECT_TRUE(ReadRunMode().ShowRunMode);
    EXPECT_EQ(ReadRunMode().RunMode, 1);
    EXPECT_EQ(ReadStartProfiles().StartProfile1, 0);
    EXPECT_EQ(ReadStartProfiles().StartProfile2, 0);

    // A stored value has to survive a second call, since a call that made the file anew would
    // bring the count back to 1.
    WriteOptionInteger("ThreadCount", 3);
    EXPECT_TRUE(EnsureOptionsFile());
    EXPECT_EQ(ReadProgramSettings().ThreadCount, 3) << "an existing file is left alone";
}

TEST_F(OptionsFileTest, WritesReachTheFileAtOnceAndKeepItsEncoding) {
    EnsureOptionsFile();
    // The braces follow the order of the fields: thread count, priority, preview, after-done
    // action, image format, version check.
    WriteProgramSettings({20, 0, false, 5, 3, false});
    WriteRunMode({2, false});
    WriteStartProfiles(3, 7);
    WriteOptionString("VideoOPP", "/media/out");
    WriteOptionBool("Flag", true);

    // Keys are appended in the order of the writes and booleans are stored as 1 or 0. The bytes
    // are compared whole, so a changed encoding or line end fails here too.
    EXPECT_EQ(ReadBytes(OptionsFile()),
              Utf16File("[Options]\r\nThreadCount=20\r\nThreadPriority=0\r\nShowRTPreview=0\r\n"
                        "AfterDone=5\r\nImageFormats=3\r\nAutoCheckNewVer=0\r\nRunMode=2\r\n"
                        "ShowRunMode=0\r\nprofile1=3\r\nprofile2=7\r\nVideoOPP=/media/out\r\n"
                        "Flag=1\r\n"));
    const TProgramSettings s = ReadProgramSettings();
    EXPECT_EQ(s.ThreadCount, 20);
    EXPECT_EQ(s.AfterDone, 5);
    EXPECT_FALSE(ReadRunMode().ShowRunMode);
    EXPECT_EQ(ReadRunMode().RunMode, 2);
    EXPECT_EQ(ReadStartProfiles().StartProfile2, 7);
    EXPECT_TRUE(ReadOptionBool("Flag", false));
}

TEST_F(OptionsFileTest, OutOfRangeAndGarbageValues) {
    struct Case {
        const char* lines;
        TProgramSettings expected;
    };
    // The thread count is limited and not reset: 50 becomes 20. The other numbers fall back to
    // their defaults when out of range or unreadable, so AfterDone=6 reads 1 and ImageFormats=9
    // reads 0. For a flag, 2 counts as true, while "yes" and "no" are no numbers and leave the
    // default, which is why AutoCheckNewVer=no still reads true.
    const Case cases[] = {
        {"ThreadCount=0\nThreadPriority=-1\nAfterDone=6\nImageFormats=9\n",
         {1, 2, true, 1, 0, true}},
        {"ThreadCount=50\nThreadPriority=4\nAfterDone=-1\nImageFormats=-2\n",
         {20, 2, true, 1, 0, true}},
        {"ThreadCount=x\nThreadPriority=1.5\nShowRTPreview=yes\nAfterDone=\nAutoCheckNewVer=no\n",
         {1, 2, true, 1, 0, true}},
        {"ThreadCount=7\nShowRTPreview=2\nAutoCheckNewVer=0\nAfterDone=0\nImageFormats=5\n",
         {7, 2, true, 0, 5, false}},
    };
    for (const Case& c : cases) {
        // RunMode=3 is added to each case and lies outside the range, so the mode reads 1 each
        // time.
        WriteOptions(std::string("[Options]\n") + c.lines + "RunMode=3\n");
        const TProgramSettings s = ReadProgramSettings();
        const TProgramSettings& e = c.expected;
        EXPECT_EQ(s.ThreadCount, e.ThreadCount) << c.lines;
        EXPECT_EQ(s.ThreadPriority, e.ThreadPriority) << c.lines;
        EXPECT_EQ(s.ShowRTPreview, e.ShowRTPreview) << c.lines;
        EXPECT_EQ(s.AfterDone, e.AfterDone) << c.lines;
        EXPECT_EQ(s.ImageFormats, e.ImageFormats) << c.lines;
        EXPECT_EQ(s.AutoCheckNewVer, e.AutoCheckNewVer) << c.lines;
        EXPECT_EQ(ReadRunMode().RunMode, 1) << c.lines;
    }
}

TEST_F(OptionsFileTest, UnreadableContentReadsAsDefaultsAndIsNeverLost) {
    const std::string garbage = "\x01\xFE\x80garbage\x00\xFF[Options\xC0"s;
    // 40 bytes are the two of the byte order mark and 19 characters, which cuts the text inside
    // the key, after "ThreadCo".
    const std::string truncatedUtf16 =
        Utf16File("[Options]\r\nThreadCount=4\r\nAfterDo").substr(0, 40);
    for (const std::string& content : {garbage, truncatedUtf16}) {
        WriteBytes(OptionsFile(), content);
        EnsureOptionsFile();
        EXPECT_EQ(ReadProgramSettings().AfterDone, 1);
        // Writing into such a file has to work: the new value can be read back, and the old bytes
        // stay in front of it.
        WriteOptionInteger("ThreadCount", 2);
        EXPECT_EQ(ReadOptionInteger("ThreadCount", 0), 2);
        const std::string bytes = ReadBytes(OptionsFile());
        // The comparison stops at an even length because UTF-16 takes two bytes a unit. The
        // garbage has 21 bytes, so its last one is left out; the cut text has 40 and is compared
        // whole.
        EXPECT_EQ(bytes.substr(0, content.size() - content.size() % 2),
                  content.substr(0, content.size() - content.size() % 2))
            << "the old content stays in place";
    }
}

TEST_F(OptionsFileTest, DefaultFoldersAreInTheDesktopsVideosAndPicturesFolders) {
    EXPECT_EQ(DefaultOutputFolder(), FHome + "/Videos/Lumavid");
    EXPECT_EQ(DefaultSnapshotFolder(), FHome + "/Pictures/Lumavid");
    CreateDefaultFolders();
    EXPECT_TRUE(fs::is_directory(FHome + "/Videos/Lumavid"));
    EXPECT_TRUE(fs::is_directory(FHome + "/Pictures/Lumavid"));
    EnsureOptionsFile();
    EXPECT_EQ(ReadVideoOPP(), FHome + "/Videos/Lumavid");
    EXPECT_EQ(ReadImgOPP(), FHome + "/Pictures/Lumavid");

    WriteOptionString("VideoOPP", FFolder.File("deleted folder"));
    EXPECT_EQ(ReadVideoOPP(), FFolder.File("deleted folder")) << "taken as stored";

    fs::create_directories(FHome + "/.config");
    // No picture folder has been stored, so ReadImgOPP works out the default anew and follows this
    // file at once. The slash at the end of /srv/bilder/ is not doubled.
    WriteBytes(FHome + "/.config/user-dirs.dirs",
               "XDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_PICTURES_DIR=\"/srv/bilder/\"\n");
    EXPECT_EQ(DefaultOutputFolder(), FHome + "/Filme/Lumavid");
    EXPECT_EQ(ReadImgOPP(), "/srv/bilder/Lumavid");
}

// An options file that an earlier version kept in the program folder.
TEST_F(OptionsFileTest, AnOptionsFileInTheProgramFolderIsCarriedOverToTheConfigurationFolder) {
    const std::string old = FProgram + "/Options.qrs";
    const std::string kept = Utf16File("[Options]\r\nVideoOPP=/media/saved\r\nThreadCount=3\r\n");
    // The old file has to be there before the first EnsureOptionsFile, which copies it; without it
    // a new file with the bare section would be made.
    WriteBytes(old, kept);

    EXPECT_TRUE(EnsureOptionsFile());
    EXPECT_EQ(ReadVideoOPP(), "/media/saved");
    WriteOptionInteger("ThreadCount", 4);
    EXPECT_EQ(ReadBytes(FHome + "/.config/Lumavid/Options.qrs"),
              Utf16File("[Options]\r\nVideoOPP=/media/saved\r\nThreadCount=4\r\n"));
    EXPECT_EQ(ReadBytes(old), kept) << "the old file is read, never written";

    WriteBytes(old, Utf16File("[Options]\r\nThreadCount=9\r\n"));
    EXPECT_EQ(ReadProgramSettings().ThreadCount, 4) << "once carried over, the old file is left";

    // A configuration folder that cannot be made leaves the old file in use.
    const std::string blocked = FFolder.File("a file");
    // A plain file in the place of a parent folder makes creating the folder fail for any user,
    // also for root, whom permission bits would not stop.
    WriteBytes(blocked, "");
    FEnvironment.Set("XDG_CONFIG_HOME", blocked + "/config");
    EXPECT_EQ(OptionsFile(), old);
    // 9 is the value in the old file; 4 would mean that the copy in the home folder was still
    // being read.
    EXPECT_EQ(ReadProgramSettings().ThreadCount, 9);
}

TEST_F(OptionsFileTest, TheConfigurationFolderFollowsXdgConfigHome) {
    const std::string config = FFolder.File("config");
    FEnvironment.Set("XDG_CONFIG_HOME", config);
    // A program folder that does not exist takes away the fallback, so the configuration folder is
    // the one place left for the file.
    SetAppPath(FFolder.File("not there"));
    EXPECT_EQ(OptionsFile(), config + "/Lumavid/Options.qrs");
    EnsureOptionsFile();
    WriteOptionInteger("ThreadCount", 5);
    EXPECT_EQ(ReadProgramSettings().ThreadCount, 5);

    const std::string blocked = FFolder.File("a file");
    WriteBytes(blocked, "");
    FEnvironment.Set("XDG_CONFIG_HOME", blocked + "/config");
    EXPECT_FALSE(EnsureOptionsFile()) << "no folder can hold the file";
    // With no file to be had, reading still works and gives the defaults, but writing reports the
    // failure by an exception. Code that saves settings has to expect it.
    EXPECT_EQ(ReadProgramSettings().ThreadCount, 1);
    EXPECT_THROW(WriteOptionInteger("ThreadCount", 5), TIniFileError);

    FEnvironment.Set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(ConfigPath(), FHome + "/.config/Lumavid/");
    FEnvironment.Set("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(ConfigPath(), FHome + "/.config/Lumavid/") << "a relative setting is ignored";
}

TEST_F(OptionsFileTest, ReadOnlyProgramFolderLendsItsFilesToTheConfigurationFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    WriteBytes(FProgram + "/Lumavid.qrv", "[Shipped]\n");
    chmod(FProgram.c_str(), 0555);
    const std::string file = WritableDataFile("Lumavid.qrv");
    // Write permission comes back right after the call and before the checks, because without it
    // nothing inside the folder can be deleted.
    chmod(FProgram.c_str(), 0755);
    EXPECT_EQ(file, FHome + "/.config/Lumavid/Lumavid.qrv");
    EXPECT_EQ(ReadBytes(file), "[Shipped]\n");
}

TEST_F(OptionsFileTest, DeleteTempFileRemovesOnlyWorkingFilesOfTheFolder) {
    const std::string out = FFolder.File("out");
    fs::create_directories(out + "/sub");
    fs::create_directories(out + "/~temp9.dir");
    // A working file is ~temp at the start of the name, then an optional number, then a dot, so
    // ~temp.x goes and ~tempfile stays. Folders are kept even when the name fits, as ~temp9.dir
    // shows, and the search does not go down into sub.
    for (const char* name : {"~temp1.mp4", "~temp22.avi", "~temp.x", "~tempfile", "movie.mp4",
                             "a~temp1.mp4", "sub/~temp3.mp4"})
        WriteBytes(out + "/" + name, "x");
    EXPECT_TRUE(DeleteTempFile(out));
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        left.push_back(fs::relative(entry.path(), out).string());
    // The iterator gives entries in no fixed order. Sorted by bytes, the names with ~ come after
    // the letters.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a~temp1.mp4", "movie.mp4", "sub", "sub/~temp3.mp4",
                                              "~temp9.dir", "~tempfile"}));
    // A folder that is missing has nothing to delete and counts as success.
    EXPECT_TRUE(DeleteTempFile(FFolder.File("missing")));
}

// The lines of user-dirs.dirs as the desktop writes and reads them.
TEST(UserDirsTest, EntryIsTheLastValidLineForTheName) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // A line that is not valid does not cancel an earlier one: "films" is relative, so
    // /data/films/ from the line before stays. The slash at its end is kept here. $HOME is
    // replaced when it stands alone or before a slash, so $HOMEfilms gives nothing. In quoted
    // values a backslash makes the next quote, backslash or dollar sign plain text.
    const Case cases[] = {
        {"no line", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", ""},
        {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n",
         "/home/ann/Filme"},
        {"home itself", "XDG_VIDEOS_DIR=\"$HOME\"", "/home/ann"},
        {"absolute, last valid line wins",
         "XDG_VIDEOS_DIR=\"/x\"\nXDG_VIDEOS_DIR=\"/data/films/\"\nXDG_VIDEOS_DIR=\"films\"\n",
         "/data/films/"},
        {"unquoted, CRLF", "XDG_VIDEOS_DIR=$HOME/Vids\r\n", "/home/ann/Vids"},
        {"blanks around", "  XDG_VIDEOS_DIR =\t\"$HOME/My Films\"  # note\n", "/home/ann/My Films"},
        {"escaped characters", "XDG_VIDEOS_DIR=\"$HOME/say \\\"hi\\\" \\\\ \\$5\"\n",
         "/home/ann/say \"hi\" \\ $5"},
        {"relative value", "XDG_VIDEOS_DIR=\"Films\"\n", ""},
        {"$HOME as a prefix of a name", "XDG_VIDEOS_DIR=\"$HOMEfilms\"\n", ""},
        {"comment", "# XDG_VIDEOS_DIR=\"/nowhere\"\n", ""},
        {"another name that starts alike", "XDG_VIDEOS_DIRS=\"/nowhere\"\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDirsEntry(c.text, "VIDEOS", "/home/ann"), c.expected) << c.what;
}

TEST_F(OptionsFileTest, UserDirectoriesComeFromUserDirsDirsOrTheirUsualNames) {
    EXPECT_EQ(VideosFolder(), FHome + "/Videos") << "no user-dirs.dirs";
    EXPECT_EQ(PicturesFolder(), FHome + "/Pictures");
    const std::string config = FFolder.File("xdg");
    FEnvironment.Set("XDG_CONFIG_HOME", config);
    fs::create_directories(config);
    WriteBytes(config + "/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme/\"\n");
    // The file's value ends in a slash, which VideosFolder takes off. The picture folder has no
    // line in the file and so keeps its usual name, independently of the video folder.
    EXPECT_EQ(VideosFolder(), FHome + "/Filme");
    EXPECT_EQ(PicturesFolder(), FHome + "/Pictures");
    FEnvironment.Set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(VideosFolder(), FHome + "/Videos") << "a relative XDG_CONFIG_HOME is ignored";
}

} // namespace
} // namespace lumavid

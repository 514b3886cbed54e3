/*
 * Checks reading, changing and saving INI files through TIniFile. The tests place exact bytes in a
 * temporary folder, open them, and compare either the values read or the bytes of the file after a
 * change. The encoding is settled when the file is opened and used again for saving. A write is
 * saved at once unless automatic saving is off, in which case it waits for UpdateFile.
 */
#include "core/settings/IniFile.h"

#include "base/TextEncoding.h"
#include "support/FileBytes.h"
#include "support/MediaFixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace lumavid {
namespace {

using namespace std::string_literals;
using test::TTempFolder;

using test::ReadBytes;
using test::Utf16File;
using test::WriteBytes;

// Holds what a save could easily damage: comments, a blank line, a line without an equals sign,
// blanks around an equals sign, CRLF endings and a character outside ASCII.
const std::string kSample = "; settings\r\n"
                            "[Options]\r\n"
                            "ThreadCount = 4\r\n"
                            "\r\n"
                            "# unknown line follows\r\n"
                            "garbage without equals\r\n"
                            "[Second]\r\n"
                            "Name=caf\xC3\xA9\r\n";

class IniFileTest : public ::testing::Test {
protected:
    // Must stay declared before FPath, whose initialiser uses it; members are initialised in the
    // order of declaration.
    TTempFolder FFolder;
    std::string FPath = FFolder.File("test.ini");
};

TEST_F(IniFileTest, ReadsNamesInFileOrderCaseInsensitively) {
    // Section "B" comes back as "b" and key "a" as "A". The first of each counts, so "duplicate"
    // and "late" are never seen. Quotes of either kind are removed, and the blanks inside them
    // stay.
    WriteBytes(FPath, "[B]\nz=1\na= ' padded '\nA=duplicate\n[a]\nk=\"quoted\"\n[b]\nlate=1\n");
    const TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"B", "a"}));
    EXPECT_EQ(ini.ReadSection("b"), (std::vector<std::string>{"z", "a"}));
    EXPECT_EQ(ini.ReadSectionValues("B"), (TIniValues{{"z", "1"}, {"a", " padded "}}));
    EXPECT_EQ(ini.ReadString("A", "K", "-"), "quoted");
    EXPECT_FALSE(ini.ValueExists("b", "late")) << "the first of two equal section names counts";
    EXPECT_TRUE(ini.SectionExists("A"));
    EXPECT_FALSE(ini.SectionExists("C"));
    EXPECT_EQ(ini.ReadString("C", "x", "default"), "default");
}

TEST_F(IniFileTest, IntegersAndBooleansFallBackToTheDefault) {
    WriteBytes(FPath, "[S]\nn=42\nneg=-7\nplus=+3\nword=abc\nmixed=12abc\nhuge=99999999999\n"
                      "empty=\nt=5\nf=0\n");
    const TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadInteger("S", "n", 0), 42);
    EXPECT_EQ(ini.ReadInteger("S", "neg", 0), -7);
    EXPECT_EQ(ini.ReadInteger("S", "plus", 0), 3);
    // The whole value has to be a number that fits an int. "12abc" is not cut down to 12, and
    // 99999999999 is not limited to the largest int; both give the default.
    for (const char* key : {"word", "mixed", "huge", "empty", "missing"})
        EXPECT_EQ(ini.ReadInteger("S", key, -1), -1) << key;
    // Any number other than 0 is true, so 5 counts; text that is no number gives the default.
    EXPECT_TRUE(ini.ReadBool("S", "t", false));
    EXPECT_FALSE(ini.ReadBool("S", "f", true));
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineInBothEncodings) {
    struct Case {
        const char* what;
        std::string bytes;
        TIniEncoding encoding;
    };
    const Case cases[] = {{"UTF-8", kSample, TIniEncoding::Utf8},
                          {"UTF-8 with BOM", "\xEF\xBB\xBF" + kSample, TIniEncoding::Utf8Bom},
                          {"UTF-16LE", Utf16File(kSample), TIniEncoding::Utf16LE}};
    // ThreadCount is rewritten on its own line, keeping the file's spelling of the key but losing
    // the blanks around the equals sign. Added goes after the section's last key, before the blank
    // line, and the new section goes to the end.
    const std::string expected = "; settings\r\n"
                                 "[Options]\r\n"
                                 "ThreadCount=8\r\n"
                                 "Added=x\r\n"
                                 "\r\n"
                                 "# unknown line follows\r\n"
                                 "garbage without equals\r\n"
                                 "[Second]\r\n"
                                 "Name=caf\xC3\xA9\r\n"
                                 "[New]\r\n"
                                 "Key= \r\n";
    for (const Case& c : cases) {
        WriteBytes(FPath, c.bytes);
        TIniFile ini(FPath);
        EXPECT_EQ(ini.Encoding(), c.encoding) << c.what;
        EXPECT_EQ(ini.ReadString("second", "name", ""), "caf\xC3\xA9") << c.what;
        ini.WriteInteger("options", "threadcount", 8);
        ini.WriteString("Options", "Added", "x");
        ini.WriteString("New", "Key", "");
        // A lone blank has to be saved in quotes, because unquoted blanks are trimmed on reading.
        ini.WriteString("New", "Key", " ");
        // The last 7 characters of the expected text are the unquoted "Key= " with its CRLF; the
        // quoted form takes their place.
        const std::string want = expected.substr(0, expected.size() - 7) + "Key=\" \"\r\n";
        const std::string bytes = ReadBytes(FPath);
        // In the other two encodings the bytes in front of the sample have to survive: none for
        // plain UTF-8, the three of the mark for UTF-8 with BOM.
        if (c.encoding == TIniEncoding::Utf16LE)
            EXPECT_EQ(bytes, Utf16File(want)) << c.what;
        else
            EXPECT_EQ(bytes, c.bytes.substr(0, c.bytes.size() - kSample.size()) + want) << c.what;
        EXPECT_EQ(TIniFile(FPath).ReadString("New", "Key", "-"), " ") << c.what;
    }
}

TEST_F(IniFileTest, EightBitFileInTheLocaleCharsetKeepsItsEncoding) {
    // The byte E9 followed by a line end is not valid UTF-8, so the file is read in the charset
    // passed to the constructor.
    WriteBytes(FPath, "[S]\nName=caf\xE9\n;\xFF comment\n");
    TIniFile ini(FPath, "ISO-8859-1");
    EXPECT_EQ(ini.Encoding(), TIniEncoding::Locale);
    EXPECT_EQ(ini.ReadString("S", "Name", ""), "caf\xC3\xA9");
    // On saving, ü becomes the single byte FC and the character the charset lacks becomes a
    // question mark. The comment line with its FF byte comes through unchanged.
    ini.WriteString("S", "New", "\xC3\xBC\xE4\xB8\xAD"); // ü and a character Latin-1 lacks
    EXPECT_EQ(ReadBytes(FPath), "[S]\nName=caf\xE9\nNew=\xFC?\n;\xFF comment\n");
}

TEST_F(IniFileTest, DeleteKeyAndEraseSection) {
    WriteBytes(FPath, "[A]\nk=1\nK=2\nother=3\n[B]\n; about B\nx=1\n[C]\ny=2\n[b]\nz=3\n");
    TIniFile ini(FPath);
    // Deleting is wider than reading: both spellings of the key go, and EraseSection removes [B]
    // and [b] together with the comment inside. Otherwise the later duplicate would come to light
    // once the first was gone. A missing section is no error.
    ini.DeleteKey("a", "K");
    ini.EraseSection("B");
    ini.DeleteKey("missing", "k");
    EXPECT_EQ(ReadBytes(FPath), "[A]\nother=3\n[C]\ny=2\n");
}

TEST_F(IniFileTest, ValuesThatCouldChangeTheFileAreRefused) {
    WriteBytes(FPath, "[S]\nk=1\n");
    TIniFile ini(FPath);
    // A line break would start a new line in the file, an equals sign would end the key early, a
    // bracket would close the section header, and a leading blank would be lost on reading. The
    // file must stay untouched after each refusal.
    EXPECT_THROW(ini.WriteString("S", "k", "1\n[Injected]"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "a=b", "1"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S]x", "k", "1"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", " k", "1"), std::invalid_argument);
    EXPECT_EQ(ReadBytes(FPath), "[S]\nk=1\n");
    // Reading removes one pair of quotes, so a value with quotes of its own must be saved in a way
    // that gives them back.
    ini.WriteString("S", "q", "\"quoted\"");
    EXPECT_EQ(TIniFile(FPath).ReadString("S", "q", ""), "\"quoted\"");
}

TEST_F(IniFileTest, MissingTruncatedAndGarbledFilesReadWhatTheyCan) {
    EXPECT_TRUE(TIniFile(FFolder.File("missing.ini")).ReadSections().empty());
    EXPECT_TRUE(TIniFile(FFolder.Path().string()).ReadSections().empty()) << "a folder";

    const std::string full = Utf16File("[Options]\r\nA=1\r\nB=22");
    // The final "2" loses one of its two bytes, so B reads as 2. The next save drops the stray
    // byte and ends that line before adding C.
    WriteBytes(FPath, full.substr(0, full.size() - 1)); // half of the last code unit
    TIniFile truncated(FPath);
    EXPECT_EQ(truncated.ReadInteger("Options", "A", 0), 1);
    EXPECT_EQ(truncated.ReadInteger("Options", "B", 0), 2);
    truncated.WriteInteger("Options", "C", 3);
    EXPECT_EQ(ReadBytes(FPath), Utf16File("[Options]\r\nA=1\r\nB=2\r\nC=3\r\n"));

    // The s suffix keeps the zero byte in the string; a plain literal would end there. Each
    // undecodable byte reads as U+FFFD, and "[T" without its bracket opens no section.
    WriteBytes(FPath, "[S]\nk=\x80\x81 ok\n\x00\x01\x02\n[T"s);
    const TIniFile garbled(FPath);
    EXPECT_EQ(garbled.ReadString("S", "k", ""), "\xEF\xBF\xBD\xEF\xBF\xBD ok");
    EXPECT_EQ(garbled.ReadSections(), std::vector<std::string>{"S"});
}

TEST_F(IniFileTest, NewFileAndAtomicReplacement) {
    TIniFile ini(FPath);
    ini.SetAutoSave(false);
    ini.WriteString("S", "k", "v");
    EXPECT_FALSE(std::filesystem::exists(FPath)) << "nothing saved before UpdateFile";
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(FPath), "[S]\r\nk=v\r\n");

    // A replacement file would otherwise get its mode from the process defaults, so the save has
    // to carry 0640 over.
    chmod(FPath.c_str(), 0640);
    ini.SetAutoSave(true);
    ini.WriteString("S", "k", "w");
    struct stat st {};
    stat(FPath.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "permissions survive the replacement";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FFolder.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";

    // Opening a path in a missing folder succeeds; only the save throws, and the section added in
    // memory is taken back.
    TIniFile unwritable(FFolder.File("no/such/folder/x.ini"));
    EXPECT_THROW(unwritable.WriteString("S", "k", "v"), TIniFileError);
    EXPECT_FALSE(unwritable.SectionExists("S")) << "a failed save undoes the change";
}

TEST_F(IniFileTest, SymbolicLinkIsFollowed) {
    WriteBytes(FPath, "[S]\n");
    const std::string link = FFolder.File("link.ini");
    std::filesystem::create_symlink(FPath, link);
    // Replacing the file at the link's own path would turn the link into a regular file, so the
    // save has to reach its target. The new line also takes the file's LF ending, where a new file
    // gets CRLF.
    TIniFile(link).WriteString("S", "k", "v");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(FPath), "[S]\nk=v\n");
}

} // namespace
} // namespace lumavid

/*
 * Checks how UTF-8 file names are turned into names for the libraries and back, and how files with
 * prefixed names are opened, written and read. The conversion depends on the LC_CTYPE locale, so
 * the table test sets one for each case and restores it afterwards. The I/O tests load the
 * libraries first, because they work through the bound avio functions, and use a non-ASCII name in
 * a temporary folder.
 */
#include "engine/runtime/FFmpegLoader.h"
#include "engine/io/UnicodeProtocol.h"
#include "support/MediaFixtures.h"

#include <clocale>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace lumavid {
namespace {

// Runs the test body in the given LC_CTYPE locale and restores the previous one.
class TLocaleScope {
public:
    // Passing nullptr only asks for the current locale. The answer is copied into a string because
    // a later setlocale may overwrite it.
    explicit TLocaleScope(const char* name) : FSaved(std::setlocale(LC_CTYPE, nullptr)) {
        // A failed setlocale leaves the locale unchanged; the case still runs, but the test is
        // marked as failed.
        if (std::setlocale(LC_CTYPE, name) == nullptr)
            ADD_FAILURE() << "locale " << name << " is not available";
    }
    ~TLocaleScope() { std::setlocale(LC_CTYPE, FSaved.c_str()); }

private:
    std::string FSaved;
};

TEST(FileNameTable, ToAndFromLibraryFileName) {
    struct TCase {
        const char* Locale;
        std::string Name, Library;
    };
    const std::string cyrillic = "/media/\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C\xD0\xBC.avi"; // фильм
    // In the C locale a non-ASCII path gets the prefix, while under UTF-8 it passes unchanged. A
    // URL is not prefixed; its two-byte letter becomes a single question mark. A name that already
    // has the prefix does not get a second one.
    const TCase cases[] = {
        {"C", "/media/movie.avi", "/media/movie.avi"},
        {"C", cyrillic, "unicode:utf8:" + cyrillic},
        {"C.UTF-8", cyrillic, cyrillic},
        {"POSIX", "http://host/\xD1\x84.avi", "http://host/?.avi"},
        {"C", "unicode:utf8:" + cyrillic, "unicode:utf8:" + cyrillic},
        {"C", "C:/movie.avi", "C:/movie.avi"},
    };
    for (const TCase& c : cases) {
        TLocaleScope locale(c.Locale);
        EXPECT_EQ(ToLibraryFileName(c.Name), c.Library) << c.Locale << " " << c.Name;
    }
    TLocaleScope locale("C");
    EXPECT_EQ(FromLibraryFileName("unicode:utf8:" + cyrillic), cyrillic);
    EXPECT_EQ(FromLibraryFileName("unicode:utf8:"), "unicode:utf8:") << "no name after the prefix";
    EXPECT_EQ(FromLibraryFileName("/media/movie.avi"), "/media/movie.avi");
}

class FileNameUnicodeIO : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GlobalLoader().Load(TLibraries{avFormat, avUtil}))
            << GlobalLoader().LastErrMsg();
    }
    // Must stay declared before Path, which is built from it.
    test::TTempFolder Folder;
    const std::string Path = Folder.File("\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.bin"); // тест.bin
};

TEST_F(FileNameUnicodeIO, WritesAndReadsANonAsciiName) {
    std::vector<uint8_t> data(100000);
    // The pattern repeats every 256 bytes, so a seek that lands slightly off shows up in the
    // comparison; byte 50000, for example, is 48.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    TAVIOContextPtr pb;
    ASSERT_EQ(OpenUnicodeFile(UnicodePrefix + Path, AVIO_FLAG_WRITE, pb), 0);
    FF.avio_write(pb.get(), data.data(), static_cast<int>(data.size()));
    // Closing writes out what is still buffered; the size on disk is right only after that.
    pb.reset();
    EXPECT_EQ(std::filesystem::file_size(Path), data.size());

    ASSERT_EQ(OpenUnicodeFile(UnicodePrefix + Path, AVIO_FLAG_READ, pb), 0);
    EXPECT_EQ(FF.avio_size(pb.get()), static_cast<int64_t>(data.size()));
    EXPECT_EQ(FF.avio_seek(pb.get(), 50000, SEEK_SET), 50000);
    uint8_t chunk[16];
    ASSERT_EQ(FF.avio_read(pb.get(), chunk, sizeof chunk), static_cast<int>(sizeof chunk));
    EXPECT_TRUE(std::equal(chunk, chunk + sizeof chunk, data.begin() + 50000));
    // Ten bytes remain from here, so a read of 16 returns 10 and the next one reports the end of
    // the file.
    const auto nearEnd = static_cast<int64_t>(data.size() - 10);
    EXPECT_EQ(FF.avio_seek(pb.get(), nearEnd, SEEK_SET), nearEnd);
    EXPECT_EQ(FF.avio_read(pb.get(), chunk, sizeof chunk), 10);
    EXPECT_EQ(FF.avio_read(pb.get(), chunk, sizeof chunk), AVERROR_EOF);
}

TEST_F(FileNameUnicodeIO, WriteTruncatesAndMissingFilesFailWithENOENT) {
    // The temporary stream closes at the end of the statement, so the 26 bytes are on disk before
    // the file is opened again.
    std::ofstream(Path) << "old content that is longer";
    TAVIOContextPtr pb;
    // Opening for reading and writing also empties the file: 3 bytes remain, not 26 with a new
    // beginning.
    ASSERT_EQ(OpenUnicodeFile(UnicodePrefix + Path, AVIO_FLAG_READ_WRITE, pb), 0);
    FF.avio_write(pb.get(), reinterpret_cast<const unsigned char*>("new"), 3);
    pb.reset();
    EXPECT_EQ(std::filesystem::file_size(Path), 3u);

    EXPECT_EQ(OpenUnicodeFile(UnicodePrefix + Folder.File("missing"), AVIO_FLAG_READ, pb),
              AVERROR(ENOENT));
    EXPECT_EQ(pb, nullptr);
    // The result 0 does not mean that a context was opened. For a name without the prefix pb stays
    // null, and callers have to check it.
    EXPECT_EQ(OpenLibraryIO(Path, AVIO_FLAG_READ, pb), 0)
        << "a plain name is left to the libraries";
    EXPECT_EQ(pb, nullptr);
}

} // namespace
} // namespace lumavid

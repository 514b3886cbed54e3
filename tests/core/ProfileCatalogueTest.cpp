/*
 * Checks the catalogue on real files in a temporary folder: loading, looking up cells, editing in
 * memory, checking the item grammar, and converting between readable and stored files. The tests
 * share one fixture, which gives each test its own folder, and most of them write a small INI
 * file, hand its path to the catalogue and compare the resulting lists. Loading tolerates odd
 * sections that encoding refuses, so the same shape of input appears in both groups with opposite
 * expectations.
 */
#include "core/profiles/ProfileCatalogue.h"

#include "core/profiles/ProfileScrambler.h"
#include "core/profiles/ProfileSelection.h"
#include "core/settings/IniFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

// Gives an item value that satisfies the grammar: title, caption and picture index, then after "@"
// eight values, "+", and eight lists of choices. Only the channel list offers a choice, "1|2".
// Profile("Small", 4) starts "Small||Caption of Small||4&MP4@".
std::string Profile(const std::string& title, int image = 3) {
    return title + "||Caption of " + title + "||" + std::to_string(image) +
           "&MP4@320*240&mpeg4&Original&384&44100&aac&2&128+320*240&mpeg4&Original&384&44100&aac&1|"
           "2&128";
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable
        // string, and FFolder takes it only after the call.
        std::string pattern = (fs::temp_directory_path() / "lumavid-profiles-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override { fs::remove_all(FFolder); }
    std::string Path(const std::string& name) const { return (FFolder / name).string(); }

    // Writes a catalogue from raw INI lines; "{plain}" in a value is replaced by its stored form.
    std::string WriteCatalogue(const std::vector<std::string>& lines) {
        // Binary mode keeps the explicit "\r\n" as written on any platform. The name is fixed, so
        // a second call in one test replaces the first file.
        std::ofstream out(Path("Lumavid.qrv"), std::ios::binary);
        for (const std::string& line : lines) {
            // For "Small={x}" open is 5: the first substr keeps "Small=" and the second takes one
            // character from position 7, dropping both braces. Reading line.back() is fine for an
            // empty line, because the search has then already failed.
            std::size_t open = line.find("={");
            if (open == std::string::npos || line.back() != '}')
                out << line << "\r\n";
            else
                out << line.substr(0, open + 1)
                    << EncodeProfileValue(line.substr(open + 2, line.size() - open - 3)) << "\r\n";
        }
        return Path("Lumavid.qrv");
    }

    fs::path FFolder;
};

using ProfileCatalogueLoad = TempFolder;

TEST_F(ProfileCatalogueLoad, BuildsCategoriesItemsAndCells) {
    TProfileCatalogue catalogue;
    // A category's Title is its key count, including the first key: "Phones" has "ii" and two
    // items, hence "3". "Lost" is sacrificed as the first key of its section, which leaves "Kept"
    // as the sole item although the count is "2".
    catalogue.Load(WriteCatalogue(
        {"[Only ii]", "ii=7", "[Empty]", "[Phones]", "ii=3", "Small={" + Profile("Small", 4) + "}",
         "Large={" + Profile("Large", 5) + "}", "[No ii first]", "Lost={" + Profile("Lost") + "}",
         "Kept={" + Profile("Kept") + "}", "[Two]", "ii=2", "Only={" + Profile("Only", -1) + "}"}));

    // Sections with one key or none take no ordinal; a first key that is not "ii" is skipped all
    // the same and the category shows picture 0.
    ASSERT_EQ(catalogue.Categories(),
              (std::vector<TProfileListEntry>{
                  {"3", "Phones", 3}, {"2", "No ii first", 0}, {"2", "Two", 2}}));
    EXPECT_EQ(catalogue.Items(0),
              (std::vector<TProfileListEntry>{{"Small", "Small", 4}, {"Large", "Large", 5}}));
    EXPECT_EQ(catalogue.Items(1), (std::vector<TProfileListEntry>{{"Kept", "Kept", 3}}));
    EXPECT_EQ(catalogue.Items(2), (std::vector<TProfileListEntry>{{"Only", "Only", -1}}));
    // A cell is section, key and deciphered value joined by "||", so the title appears twice, once
    // as key and once as the value's first field.
    EXPECT_EQ(catalogue.Cell(0, 1), "Phones||Large||" + Profile("Large", 5));
    // These are the nearest positions outside the lists on both axes. {1, 1} would be valid if the
    // skipped "Lost" were counted as an item.
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {0, 2}, {3, 0}, {1, 1}})
        EXPECT_EQ(catalogue.Cell(c, r), "") << c << "," << r;
    EXPECT_TRUE(catalogue.Items(3).empty());
}

TEST_F(ProfileCatalogueLoad, MissingFileGivesEmptyLists) {
    TProfileCatalogue catalogue;
    catalogue.Load(Path("absent.qrv"));
    EXPECT_EQ(catalogue.CategoryCount(), 0);
}

TEST_F(ProfileCatalogueLoad, MalformedValueFailsAndKeepsThePreviousContent) {
    std::string good = EncodeProfileValue(Profile("Good"));
    // The stored length is a multiple of four, so dropping one digit leaves a broken last group,
    // while "00G0" keeps the length right and spoils a digit. The last two cases decipher properly
    // and fail afterwards, when the image index is read.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty value", ""},
        {"not whole groups", good.substr(0, good.size() - 1)},
        {"group that is not hexadecimal", good.substr(0, good.size() - 4) + "00G0"},
        {"image index not an integer", EncodeProfileValue(std::string("T||C||x3&MP4@+"))},
        {"no image index field", EncodeProfileValue(std::string("T||C&MP4@+"))},
    };
    for (const auto& [name, stored] : cases) {
        TProfileCatalogue catalogue;
        catalogue.Load(WriteCatalogue({"[Keep]", "ii=1", "Good={" + Profile("Good") + "}"}));
        // Section A is sound and comes before the bad value in B. A load that filled the catalogue
        // as it went would therefore leave "A" behind instead of "Keep".
        std::string path =
            WriteCatalogue({"[A]", "ii=1", "Good={" + Profile("Good") + "}", "[B]", "ii=2",
                            "Bad=" + stored, "Good={" + Profile("Good") + "}"});
        EXPECT_THROW(catalogue.Load(path), ProfileCatalogueException) << name;
        // This has to be fatal, since the next line indexes the first category.
        ASSERT_EQ(catalogue.CategoryCount(), 1) << name;
        EXPECT_EQ(catalogue.Categories()[0].Caption, "Keep") << name;
    }
}

TEST_F(ProfileCatalogueLoad, ChangesKeepTheCategoryCountCurrent) {
    TProfileCatalogue catalogue;
    catalogue.Load(WriteCatalogue({"[A]", "ii=1", "One={" + Profile("One") + "}"}));
    // The count starts at "2" for "ii" and "One" and follows the edits without a reload: "3" after
    // this append, "2" again once "One" is deleted below.
    catalogue.AppendItem(0, "A||Two||" + Profile("Two"));
    EXPECT_EQ(catalogue.Categories()[0].Title, "3");
    // A new category is created together with its first item and returns its index; its count of
    // "2" includes the "ii" key.
    EXPECT_EQ(catalogue.AppendCategory("User defined", 0, "User defined||U||" + Profile("U")), 1);
    EXPECT_EQ(catalogue.Categories()[1], (TProfileListEntry{"2", "User defined", 0}));
    catalogue.SetCell(1, 0, "User defined||V||" + Profile("V", 9));
    EXPECT_EQ(catalogue.Items(1), (std::vector<TProfileListEntry>{{"V", "V", 9}}));
    catalogue.DeleteItem(0, 0);
    EXPECT_EQ(catalogue.Items(0), (std::vector<TProfileListEntry>{{"Two", "Two", 3}}));
    EXPECT_EQ(catalogue.Categories()[0].Title, "2");
    // Removing the last item of a category removes the category too, so an empty one never stays
    // in the list.
    catalogue.DeleteItem(1, 0);
    EXPECT_EQ(catalogue.CategoryCount(), 1);
    // Writing outside the list throws, whereas reading such a position with Cell gives an empty
    // string.
    EXPECT_THROW(catalogue.SetCell(0, 5, ""), std::out_of_range);
}

TEST(ProfileStringCheck, AcceptsTheFullGrammarAndNamesWhatIsWrong) {
    EXPECT_EQ(CheckProfileString(Profile("T")), "");
    EXPECT_EQ(CheckProfileString("A||B||1&MP3@&&&0&44100&mp3&2&128+&&&&44100&mp3&1|2&128"), "");
    // Each string departs in one place from "T||C||1&MP4@&&&0&44100&aac&2&128+&&&&&&&", where
    // seven "&" separate eight fields. An empty result means valid, so the check asks for some
    // message without fixing its wording.
    for (std::string bad : {
             "T||C||x&MP4@&&&0&44100&aac&2&128+&&&&&&&",  // image index
             "T@||C||1&MP4@&&&0&44100&aac&2&128+&&&&&&&", // "@" in the title
             "T||C||1&@&&&0&44100&aac&2&128+&&&&&&&",     // no Formats word
             "T||C||1&MP4@&&0&44100&aac&2&128+&&&&&&&",   // seven values
             "T||C||1&MP4@&&&0&44100&aac&2&128+&&&&&&",   // seven lists
             "T||C||1&MP4@&&&0&44100&aac&2&128",          // no choice lists
             "T||C||1&MP4@&&&0&44100&aac&3&128+&&&&&&&",  // channel count
             "T||C||1&MP4@&&&0&44.1k&aac&2&128+&&&&&&&",  // sample rate
             "T||C||1&MP4@&&&0&44100&aac&2&128+&&&&&&&+", // second "+"
         })
        EXPECT_NE(CheckProfileString(bad), "") << bad;
}

using ProfileCatalogueFile = TempFolder;

TEST_F(ProfileCatalogueFile, EncodeWritesUtf16AndDecodeRestoresTheReadableForm) {
    {
        // The inner block closes the stream, so the text is on disk before the encoder reads it.
        std::ofstream out(Path("source.ini"));
        out << "; comment\n[Video]\nii=5\nÉcran 🎬=" << Profile("Écran 🎬") << "\n";
    }
    // Leftover content in the target shows that encoding replaces the file: "Stale" must be gone
    // from the sections read back below.
    std::ofstream(Path("Lumavid.qrv")) << "[Stale]\nii=1\nOld=0000\n";
    EncodeCatalogueFile(Path("source.ini"), Path("Lumavid.qrv"));

    TIniFile written(Path("Lumavid.qrv"));
    EXPECT_EQ(written.Encoding(), TIniEncoding::Utf16LE);
    EXPECT_EQ(written.ReadSections(), std::vector<std::string>{"Video"});
    TProfileCatalogue catalogue;
    catalogue.Load(Path("Lumavid.qrv"));
    EXPECT_EQ(catalogue.Cell(0, 0), "Video||Écran 🎬||" + Profile("Écran 🎬"));

    DecodeCatalogueFile(Path("Lumavid.qrv"), Path("decoded.ini"));
    TIniFile decoded(Path("decoded.ini"));
    EXPECT_EQ(decoded.ReadSection("Video"), (std::vector<std::string>{"ii", "Écran 🎬"}));
    EXPECT_EQ(decoded.ReadString("Video", "Écran 🎬", ""), Profile("Écran 🎬"));
}

TEST_F(ProfileCatalogueFile, EncodeRejectsFaultyItemsWithoutWriting) {
    // The last two cases are shapes that Load accepts or skips silently; encoding reports them
    // instead.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"title differs from key", "[V]\nii=1\nKey=" + Profile("Other") + "\n"},
        {"grammar", "[V]\nii=1\nT=T||C||1&MP4@+\n"},
        {"no ii first", "[V]\nT=" + Profile("T") + "\n"},
        {"no item", "[V]\nii=1\n"},
    };
    for (const auto& [name, text] : cases) {
        std::ofstream(Path("source.ini")) << text;
        EXPECT_THROW(EncodeCatalogueFile(Path("source.ini"), Path("out.qrv")),
                     ProfileCatalogueException)
            << name;
        // The source is checked before the target is created, so a failed run leaves no partial
        // catalogue.
        EXPECT_FALSE(fs::exists(Path("out.qrv"))) << name;
    }
}

} // namespace
} // namespace lumavid

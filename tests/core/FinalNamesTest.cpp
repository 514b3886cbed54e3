// Giving outputs their final names: a file of the name is never replaced, names that are too long
// for the folder are shortened without cutting a character or the ending.

#include "core/jobs/FinalNames.h"

#include "core/jobs/OutputNaming.h"
#include "support/FileBytes.h"
#include "support/MediaFixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

TEST(FittedNameTest, CutsTheStemAtACharacterBoundaryAndKeepsTheTail) {
    const std::string e = "\xC3\xA9"; // two bytes
    std::string accented;
    for (int i = 0; i < 10; ++i)
        accented += e;
    struct Case {
        std::string Stem, Tail;
        std::size_t Max;
        std::string Expected;
    };
    const Case cases[] = {
        {"movie", "_ipod.mp4", 255, "movie_ipod.mp4"},       // fits as it is
        {"abcdefgh", ".mp4", 10, "abcdef.mp4"},              // ASCII cut
        {accented, "_ipod.mp4", 9 + 4, e + e + "_ipod.mp4"}, // cut falls between characters
        {accented, "_ipod.mp4", 9 + 5, e + e + "_ipod.mp4"}, // cut would split an é
        {"\xFF\xFE"
         "abc",
         ".mp4", 7,
         "\xFF\xFE"
         "a.mp4"}, // bytes that are not UTF-8
        {"movie", std::string(20, 'x'), 20, "movie" + std::string(20, 'x')}, // tail alone too long
        {e, ".mp4", 5, e + ".mp4"}, // no character would remain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stem + " | " + c.Tail);
        EXPECT_EQ(FittedName(c.Stem, c.Tail, c.Max), c.Expected);
    }
}

// Numbered as the names a list plans, so that a job made again keeps the name it was given.
TEST(FittedNameTest, NumberedNamesKeepTheWholeEnding) {
    EXPECT_EQ(NumberedName("movie_ipod.mp4", 0, 255), "movie_ipod.mp4");
    EXPECT_EQ(NumberedName("movie_ipod.mp4", 1, 255), "movie_1_ipod.mp4");
    EXPECT_EQ(NumberedName("movie.mkv", 12, 255), "movie_12.mkv");
    EXPECT_EQ(NumberedName("notes", 2, 255), "notes_2");
    // A name numbered already counts on: three runs that chose "clip_1_ipod.mp4" side by side.
    EXPECT_EQ(NumberedName("clip_1_ipod.mp4", 1, 255), "clip_2_ipod.mp4");
    EXPECT_EQ(NumberedName("take_09.mkv", 1, 255), "take_09_1.mkv");
    const std::string longStem(250, 'a');
    const std::string numbered = NumberedName(longStem + "_ipod.mp4", 1, 255);
    EXPECT_EQ(numbered.size(), 255u);
    EXPECT_TRUE(numbered.ends_with("a_1_ipod.mp4")) << numbered;
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(FinalOutputName(numbered, "/in/x.mp4", "/out", "_ipod.mp4", none, none).Name,
              numbered);
}

// An input whose name has 248 characters before its extension, planned for a folder: the final
// name fits and keeps its ending.
TEST(FittedNameTest, FinalOutputNameFitsTheFolder) {
    const std::string input = "/in/" + std::string(248, 'x') + ".mp4";
    const auto none = [](const std::string&) { return false; };
    const auto taken = [](const std::string& name) { return name.size() == 255; };
    const TFinalName first = FinalOutputName({}, input, "/out", "_ipod.mp4", none, none, 255);
    EXPECT_EQ(first.Name, std::string(255 - 9, 'x') + "_ipod.mp4");
    const TFinalName second = FinalOutputName({}, input, "/out", "_ipod.mp4", none, [&](auto& p) {
        return taken(FileNameOf(p)) && p.find("_1_") == std::string::npos;
    });
    EXPECT_EQ(second.Name, std::string(255 - 11, 'x') + "_1_ipod.mp4");
}

class GiveFinalNameTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return Temp.File(name); }
    void Write(const std::string& name, const std::string& text) const {
        WriteBytes(Path(name), text);
    }
    std::string Read(const std::string& name) const { return ReadBytes(Path(name)); }

    test::TTempFolder Temp;
};

// The working file takes the first name no file holds; files of the names before it (whoever
// made them, links included) stay exactly as they were.
TEST_F(GiveFinalNameTest, TakesTheFirstFreeNameAndReplacesNothing) {
    struct Case {
        std::vector<std::string> Existing;
        std::string Expected;
    };
    const Case cases[] = {
        {{}, "movie_ipod.mp4"},
        {{"movie_ipod.mp4"}, "movie_1_ipod.mp4"},
        {{"movie_ipod.mp4", "movie_1_ipod.mp4"}, "movie_2_ipod.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        fs::remove_all(Temp.Path());
        fs::create_directories(Temp.Path());
        for (const std::string& name : c.Existing)
            Write(name, "earlier " + name);
        Write("~temp_ipod.mp4", "converted");
        std::string named, error;
        ASSERT_TRUE(GiveFinalName(Path("~temp_ipod.mp4"), Path("movie_ipod.mp4"), named, error))
            << error;
        EXPECT_EQ(named, Path(c.Expected));
        EXPECT_EQ(Read(c.Expected), "converted");
        EXPECT_FALSE(fs::exists(Path("~temp_ipod.mp4")));
        for (const std::string& name : c.Existing)
            EXPECT_EQ(Read(name), "earlier " + name);
    }
    // A dangling link holds its name as well.
    fs::create_symlink(Path("nowhere"), Path("clip.mp4"));
    Write("~temp.mp4", "second");
    std::string named, error;
    ASSERT_TRUE(GiveFinalName(Path("~temp.mp4"), Path("clip.mp4"), named, error)) << error;
    EXPECT_EQ(named, Path("clip_1.mp4"));
    EXPECT_TRUE(fs::is_symlink(Path("clip.mp4")));
}

// The name was free when the job was planned; another program took it before the job ended.
TEST_F(GiveFinalNameTest, ANameTakenAfterPlanningGivesWay) {
    const auto exists = [](const std::string& path) { return fs::exists(path); };
    const auto none = [](const std::string&) { return false; };
    const TFinalName planned =
        FinalOutputName({}, "/in/clip.mp4", Temp.Path().string(), "_ipod.mp4", none, exists);
    ASSERT_EQ(planned.Name, "clip_ipod.mp4");
    Write("clip_ipod.mp4", "the other run");
    Write("~temp1_ipod.mp4", "this run");
    std::string named, error;
    ASSERT_TRUE(GiveFinalName(Path("~temp1_ipod.mp4"), planned.Path, named, error)) << error;
    EXPECT_EQ(named, Path("clip_1_ipod.mp4"));
    EXPECT_EQ(Read("clip_ipod.mp4"), "the other run");
    EXPECT_EQ(Read("clip_1_ipod.mp4"), "this run");
}

// A final name longer than the folder takes (a record from before, a long extension) is shortened
// when it can be; when even the ending is too long the output keeps its working name.
TEST_F(GiveFinalNameTest, ANameTooLongIsShortenedOrTheOutputIsKept) {
    const std::size_t max = NameMaxOf(Temp.Path().string());
    ASSERT_GE(max, 64u);
    Write("~temp.mp4", "converted");
    std::string named, error;
    ASSERT_TRUE(GiveFinalName(Path("~temp.mp4"), Path(std::string(max + 5, 'm') + "_ipod.mp4"),
                              named, error))
        << error;
    EXPECT_EQ(named, Path(std::string(max - 9, 'm') + "_ipod.mp4"));

    Write("~temp.mp4", "second");
    EXPECT_FALSE(
        GiveFinalName(Path("~temp.mp4"), Path("a." + std::string(max, 'x')), named, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read("~temp.mp4"), "second");
}

// The way a file system without a no-replace rename is served.
TEST_F(GiveFinalNameTest, LinkThenUnlinkMovesOrRefuses) {
    Write("a", "A");
    EXPECT_FALSE(LinkThenUnlink(Path("a"), Path("b")));
    EXPECT_FALSE(fs::exists(Path("a")));
    EXPECT_EQ(Read("b"), "A");
    Write("c", "C");
    EXPECT_EQ(LinkThenUnlink(Path("c"), Path("b")), std::errc::file_exists);
    EXPECT_EQ(Read("b"), "A");
    EXPECT_EQ(Read("c"), "C");
    EXPECT_EQ(RenameNoReplace(Path("c"), Path("b")), std::errc::file_exists);
    EXPECT_EQ(Read("b"), "A");
}

} // namespace
} // namespace lumavid

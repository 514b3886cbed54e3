/*
 * Runs a profile store against a real catalogue file in a temporary folder and checks three views
 * of every successful save, rename or delete: the table in memory, the file, and the change
 * records sent to the callback. The fixture writes and loads a catalogue first, then hands out
 * stores that share that table and file, so WriteCatalogue has to come before Store. Refused
 * names, a file altered from outside, a full disk and a killed process must leave the catalogue
 * loadable. The last two tests need no store: they check how the indexes held by jobs and lists
 * move after a change.
 */
#include "core/profiles/ProfileStore.h"

#include "core/profiles/ProfileScrambler.h"
#include "core/settings/IniFile.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

// WriteCatalogue puts this section after Video and Audio, so the tests address it as category 2.
const std::string User = "User defined";

// Builds the text stored under an item's key: title, caption, image and values, then after "+" the
// choice lists. A table cell has section and key in front of it, as in "Video||Large||" followed
// by Profile("Large").
std::string Profile(const std::string& title, int image = 3) {
    return title + "||Caption of " + title + "||" + std::to_string(image) +
           "&MP4@320*240&mpeg4&Original&384&44100&aac&2&128+320*240|640*480&mpeg4|h264&Original|"
           "25&384|768&44100&aac&1|2&128";
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProfileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the real name over the X's, so the pattern must be a modifiable string
        // and holds the folder's path afterwards.
        std::string pattern = (fs::temp_directory_path() / "lumavid-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
        FFile = (FFolder / "Lumavid.qrv").string();
    }
    void TearDown() override { fs::remove_all(FFolder); }

    // Video (Small, Large) and Audio (Song), optionally a user-defined section with items.
    void WriteCatalogue(const std::vector<std::string>& userItems = {}) {
        TIniFile ini(FFile);
        ini.SetEncoding(TIniEncoding::Utf16LE);
        // With automatic saving off, UpdateFile has to run before the table is loaded from the
        // file.
        ini.SetAutoSave(false);
        // "ii" is a number kept for the section, not an item: it takes no row in the table.
        ini.WriteString("Video", "ii", "4");
        for (const char* item : {"Small", "Large"})
            ini.WriteString("Video", item, EncodeProfileValue(Profile(item)));
        ini.WriteString("Audio", "ii", "15");
        ini.WriteString("Audio", "Song", EncodeProfileValue(Profile("Song", 15)));
        // Without user items the section is not written at all, so the first SaveAs has to create
        // it.
        if (!userItems.empty()) ini.WriteString(User, "ii", "0");
        for (const std::string& item : userItems)
            ini.WriteString(User, item, EncodeProfileValue(Profile(item, 5)));
        ini.UpdateFile();
        FCatalogue.Load(FFile);
    }

    // The callback holds the fixture's address, so a store must not outlive the test. Stores made
    // in the same test add to the same FChanges.
    std::unique_ptr<TProfileStore> Store() {
        auto store = std::make_unique<TProfileStore>(FCatalogue, FFile, User);
        store->OnProfileChange = [this](const TProfileChange& c) { FChanges.push_back(c); };
        return store;
    }

    // The file read afresh holds exactly what the table holds.
    void ExpectFileMatchesTable() {
        TProfileCatalogue reloaded;
        ASSERT_NO_THROW(reloaded.Load(FFile));
        // The categories are compared first and fatally, so the loops below don't ask the reloaded
        // table for rows it lacks. Only this helper returns on a failure; the calling test goes
        // on.
        ASSERT_EQ(reloaded.Categories(), FCatalogue.Categories());
        for (int c = 0; c < FCatalogue.CategoryCount(); ++c)
            for (int r = 0; r < FCatalogue.ItemCount(c); ++r)
                EXPECT_EQ(reloaded.Cell(c, r), FCatalogue.Cell(c, r));
    }

    // Reads the file anew on each call and gives the keys in file order, "ii" included.
    std::vector<std::string> UserKeys() const { return TIniFile(FFile).ReadSection(User); }

    fs::path FFolder;
    std::string FFile;
    TProfileCatalogue FCatalogue;
    // The changes reported so far, in order; tests compare the whole list, so an extra or missing
    // report fails as well.
    std::vector<TProfileChange> FChanges;
};

TEST_F(ProfileStoreTest, SaveAsCreatesTheUserSectionThenAppendsWithTheShownValues) {
    WriteCatalogue();
    const std::string before = Bytes(FFile);
    auto store = Store();
    // Row 1 is Large. Its values are the starting point, and two of them are edited as a user
    // would in the boxes.
    TProfileEditValues values = ReadProfileValues(FCatalogue.Cell(0, 1), false);
    values.Resolution.Text = "640*480";
    values.VEncoder.Text = "H264";

    EXPECT_EQ(store->SaveAs(0, 1, values, "Mine", "My phone"), std::make_pair(2, 0));
    // The encoder is stored in lower case, and the frame rate "Original" becomes an empty value,
    // hence the "&&" after h264. The part from "+" on is copied from the source item.
    EXPECT_EQ(FCatalogue.Cell(2, 0),
              User + "||Mine||Mine||My phone||3&MP4@640*480&h264&&384&44100&aac&2&128" +
                  Profile("x").substr(Profile("x").find('+')));
    // The title counts the section's keys with "ii": one item gives "2", the second one below
    // gives "3".
    EXPECT_EQ(FCatalogue.Categories()[2], (TProfileListEntry{"2", User, 0}));
    EXPECT_EQ(FCatalogue.Cell(0, 1), Profile("Large").insert(0, "Video||Large||")); // untouched
    EXPECT_EQ(UserKeys(), (std::vector<std::string>{"ii", "Mine"}));
    EXPECT_EQ(TIniFile(FFile).ReadString(User, "ii", ""), "0");
    // The save keeps the file's previous bytes beside it under ".bak".
    EXPECT_EQ(Bytes(FFile + ".bak"), before);
    ExpectFileMatchesTable();

    // The source is in Audio, yet the new item still goes to the user section, after "Mine".
    EXPECT_EQ(store->SaveAs(1, 0, ReadProfileValues(FCatalogue.Cell(1, 0), false), "Second",
                            "From a song"),
              std::make_pair(2, 1));
    EXPECT_EQ(FCatalogue.Categories()[2].Title, "3");
    // The last field is true when the category itself came with the item, which holds for the
    // first save only.
    EXPECT_EQ(FChanges, (std::vector<TProfileChange>{{TProfileChangeKind::Added, 2, 0, true},
                                                     {TProfileChangeKind::Added, 2, 1, false}}));
    ExpectFileMatchesTable();
}

TEST_F(ProfileStoreTest, SaveAsOverAnExistingTitleReplacesItInPlace) {
    WriteCatalogue({"First", "Mine", "Last"});
    auto store = Store();
    // Titles are compared without regard to case, so "MINE" meets "Mine".
    EXPECT_EQ(store->CheckName("MINE", "caption"), TProfileNameCheck::TitleExists);
    // CheckName only tells that the title exists; SaveAs goes on and replaces that item, keeping
    // row 1 and taking the new spelling for the key.
    EXPECT_EQ(
        store->SaveAs(0, 0, ReadProfileValues(FCatalogue.Cell(0, 0), false), "MINE", "Replaced"),
        std::make_pair(2, 1));
    EXPECT_EQ(FCatalogue.Items(2)[1].Title, "MINE");
    EXPECT_EQ(UserKeys(), (std::vector<std::string>{"ii", "First", "MINE", "Last"}));
    EXPECT_EQ(FChanges, (std::vector<TProfileChange>{{TProfileChangeKind::Changed, 2, 1}}));
    ExpectFileMatchesTable();
}

TEST_F(ProfileStoreTest, RenameKeepsThePlaceAndRefusesAnotherItemsTitle) {
    WriteCatalogue({"First", "Mine", "Last"});
    auto store = Store();
    // Rename takes a row of the user section, with no category.
    store->Rename(0, "Renamed", "New caption");
    // Key, title and caption change together, while the values from "5&MP4" on stay.
    EXPECT_TRUE(FCatalogue.Cell(2, 0).starts_with(User + "||Renamed||Renamed||New caption||5&MP4"));
    EXPECT_EQ(UserKeys(), (std::vector<std::string>{"ii", "Renamed", "Mine", "Last"}));
    ExpectFileMatchesTable();

    // The third argument is the row being renamed, which is left out of the search for equal
    // titles. A change of case alone is therefore accepted.
    EXPECT_EQ(store->CheckName("mine", "c", 1), TProfileNameCheck::Accepted); // its own title
    EXPECT_NO_THROW(store->Rename(1, "mine", "c"));
    // Taken after the successful renames, so that the refused ones below can be shown to write
    // nothing.
    const std::string file = Bytes(FFile);
    EXPECT_THROW(store->Rename(2, "Renamed", "c"), std::invalid_argument);
    EXPECT_THROW(store->Rename(2, "", "c"), std::invalid_argument);
    EXPECT_EQ(Bytes(FFile), file);
    EXPECT_EQ(FCatalogue.Items(2)[2].Title, "Last");
}

TEST_F(ProfileStoreTest, NamesTheFileOrTheGrammarCannotHoldAreRefused) {
    WriteCatalogue({"Mine"});
    auto store = Store();
    struct TCase {
        const char* Title;
        const char* Caption;
        TProfileNameCheck Check;
    };
    // A title becomes a key in the INI file, so "=", a leading "[", ";" or "#", outer spaces and
    // control characters are refused, and so is "II", which equals "ii" but for case. "|", "@" and
    // "+" separate parts of the stored text: "a|" before "||" would give three bars in a row. A
    // caption is never a key, so it may hold "=", "[" and "&", but no line break, "||", "@" or
    // "+".
    const TCase cases[] = {
        {"Phone 480p", "H.264 & AAC = good (16:9) [wide]", TProfileNameCheck::Accepted},
        {"Größe 2", "Ünïcode", TProfileNameCheck::Accepted},
        {"", "caption", TProfileNameCheck::EmptyTitle},
        {"  ", "caption", TProfileNameCheck::EmptyTitle},
        {"title", "", TProfileNameCheck::EmptyCaption},
        {"a=b", "c", TProfileNameCheck::BadTitle},
        {"[a", "c", TProfileNameCheck::BadTitle},
        {";a", "c", TProfileNameCheck::BadTitle},
        {"#a", "c", TProfileNameCheck::BadTitle},
        {" a", "c", TProfileNameCheck::BadTitle},
        {"a\nb", "c", TProfileNameCheck::BadTitle},
        {"a\tb", "c", TProfileNameCheck::BadTitle},
        {"a|", "c", TProfileNameCheck::BadTitle},
        {"a@b", "c", TProfileNameCheck::BadTitle},
        {"a+b", "c", TProfileNameCheck::BadTitle},
        {"II", "c", TProfileNameCheck::BadTitle},
        {"a", "line\r\nbreak", TProfileNameCheck::BadCaption},
        {"a", "x||y", TProfileNameCheck::BadCaption},
        {"a", "x@y", TProfileNameCheck::BadCaption},
        {"a", "x+y", TProfileNameCheck::BadCaption},
        {"mine", "c", TProfileNameCheck::TitleExists},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(store->CheckName(c.Title, c.Caption), c.Check) << c.Title << " / " << c.Caption;

    const std::string file = Bytes(FFile);
    const TProfileEditValues values = ReadProfileValues(FCatalogue.Cell(0, 0), false);
    // SaveAs checks the names itself, so a caller that skips CheckName still cannot store a bad
    // title.
    EXPECT_THROW(store->SaveAs(0, 0, values, "a=b", "c"), std::invalid_argument);
    // Here the names are fine and the section is not: "]" would end the header early. That is
    // reported as a store error rather than a bad argument.
    TProfileStore badSection(FCatalogue, FFile, "Mine]");
    EXPECT_THROW(badSection.SaveAs(0, 0, values, "ok", "c"), TProfileStoreError);
    EXPECT_EQ(Bytes(FFile), file);
    EXPECT_EQ(FCatalogue.ItemCount(2), 1);
}

TEST_F(ProfileStoreTest, DeleteMovesLaterRowsUpAndTheLastItemTakesTheCategory) {
    WriteCatalogue({"First", "Mine", "Last"});
    auto store = Store();
    // Removes "Mine"; "Last" moves from row 2 to row 1, so the next Delete(1) removes "Last".
    store->Delete(1);
    EXPECT_EQ(FCatalogue.Items(2)[1].Title, "Last");
    EXPECT_EQ(FCatalogue.Categories()[2].Title, "3");
    ExpectFileMatchesTable();
    store->Delete(1);
    store->Delete(0);
    // The table drops a category with no items, while the file keeps the section with its "ii".
    // Loading skips such a section too, so file and table still agree.
    EXPECT_EQ(FCatalogue.CategoryCount(), 2);
    EXPECT_EQ(UserKeys(), (std::vector<std::string>{"ii"}));
    ExpectFileMatchesTable();
    // Row 1 appears twice because the second delete hit the row that had moved up. Only the last
    // one carries true, as it took the category away.
    EXPECT_EQ(FChanges, (std::vector<TProfileChange>{{TProfileChangeKind::Deleted, 2, 1, false},
                                                     {TProfileChangeKind::Deleted, 2, 1, false},
                                                     {TProfileChangeKind::Deleted, 2, 0, true}}));
    // The section left with its "ii" takes the next item without a second "ii".
    store->SaveAs(0, 0, ReadProfileValues(FCatalogue.Cell(0, 0), false), "Again", "c");
    EXPECT_EQ(UserKeys(), (std::vector<std::string>{"ii", "Again"}));
    ExpectFileMatchesTable();
}

TEST_F(ProfileStoreTest, ValuesAreStoredOnlyWhenAskedForBuiltInItemsToo) {
    WriteCatalogue();
    auto store = Store();
    TProfileEditValues values = ReadProfileValues(FCatalogue.Cell(0, 0), false);
    values.VBitRate.Text = "768";
    const std::string file = Bytes(FFile);
    // With false as the last argument the values reach the table only; the file's bytes stay as
    // they were.
    store->SetValues(0, 0, values, false);
    EXPECT_EQ(Bytes(FFile), file);
    EXPECT_NE(FCatalogue.Cell(0, 0).find("&768&"), std::string::npos);

    values.SampleRate.Text = "48000";
    // This also stores the bit rate that the call above had only applied.
    store->SetValues(0, 0, values, true);
    ExpectFileMatchesTable();
    EXPECT_NE(FCatalogue.Cell(0, 0).find("&768&48000&"), std::string::npos);
    // Applied and stored changes are both reported.
    EXPECT_EQ(FChanges.size(), 2u);
    store->SetValues(0, 0, values, false); // the same values again: no change to follow
    EXPECT_EQ(FChanges.size(), 2u);
    // Video has two items, so row 5 does not exist.
    EXPECT_THROW(store->SetValues(0, 5, values, true), std::out_of_range);
}

TEST_F(ProfileStoreTest, ACatalogueChangedOnDiskIsNeverOverwritten) {
    WriteCatalogue({"Mine"});
    auto store = Store();
    { std::ofstream(FFile, std::ios::app) << "[Other]\r\n"; }
    // Taken after the outside edit, which must survive both refused calls below.
    const std::string changed = Bytes(FFile);
    const std::string cell = FCatalogue.Cell(0, 0);
    TProfileEditValues values = ReadProfileValues(cell, false);
    values.VBitRate.Text = "768";
    // EXPECT_THROW would check the type only; the kind of the error matters here.
    try {
        store->SetValues(0, 0, values, true);
        FAIL() << "no error";
    } catch (const TProfileStoreError& e) {
        EXPECT_EQ(e.Kind, TProfileStoreError::TKind::ChangedOnDisk);
    }
    EXPECT_THROW(store->Delete(0), TProfileStoreError);
    EXPECT_EQ(Bytes(FFile), changed);
    EXPECT_EQ(FCatalogue.Cell(0, 0), cell);
    // "Mine" is the only user item, so a delete that got through would have left two categories.
    EXPECT_EQ(FCatalogue.CategoryCount(), 3);
    EXPECT_TRUE(FChanges.empty());
    // Applying without storing still works.
    store->SetValues(0, 0, values, false);
    EXPECT_EQ(FChanges.size(), 1u);
}

// Runs body in a child process and returns its exit status (or the signal that ended it).
template <typename Body> int InChild(Body body) {
    // The child works on a copy of the fixture, so nothing it changes in memory reaches the
    // parent. Only the exit status and the files do.
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            // _exit ends the child at once, without destructors or the rest of the test run.
            // Otherwise it would reach TearDown and remove the folder the parent still needs.
            _exit(body());
        } catch (...) {
            _exit(3);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by signal 9 gives 137, which cannot be mistaken for the small codes used here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ProfileStoreTest, AFullDiskLeavesTheCatalogueAsItWas) {
    WriteCatalogue({"Mine"});
    const std::string file = Bytes(FFile);
    const int status = InChild([&] {
        // By default this signal ends the process; when it is ignored, the write itself fails and
        // the store can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024}; // writes past 1 KiB fail as on a full disk
        // The limit binds the whole process and its hard part can't be raised again without
        // privilege, hence the child.
        setrlimit(RLIMIT_FSIZE, &limit);
        auto store = Store();
        try {
            store->Rename(0, "Other", "c");
        } catch (const TProfileStoreError& e) {
            const bool unchanged = FCatalogue.Items(2)[0].Title == "Mine" && FChanges.empty();
            // 0 means the right error with an unchanged table, 2 a wrong kind or a changed table,
            // 1 that the rename went through, and 3, from InChild, some other exception.
            return e.Kind == TProfileStoreError::TKind::WriteFailed && unchanged ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Bytes(FFile), file);
    for (const auto& entry : fs::directory_iterator(FFolder)) // no temporary file left behind
        EXPECT_EQ(entry.path().filename().string()[0] != '.', true) << entry.path();
}

// A child process saves and deletes without end and reports each finished change through a pipe;
// it is killed after a few changes and a little more time, so the kill falls into a later save.
TEST_F(ProfileStoreTest, KillingTheProgramDuringSavesLeavesALoadableCatalogue) {
    WriteCatalogue();
    // Each round waits for more finished changes and then a longer delay in microseconds, so the
    // kills fall at different moments.
    for (auto [changes, delayUs] : {std::pair{1, 0}, {2, 150}, {4, 400}, {8, 900}, {16, 2000}}) {
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            try {
                close(done[0]);
                auto store = Store();
                // Takes the place of the fixture's recorder, whose list the parent could not see
                // from another process.
                store->OnProfileChange = [&](const TProfileChange&) {
                    (void)!write(done[1], "x", 1);
                };
                const TProfileEditValues values = ReadProfileValues(FCatalogue.Cell(0, 0), false);
                for (int i = 0;; ++i) {
                    // The titles repeat after 40. A later round starts with items of the one
                    // before, so a save may replace an item instead of adding it; both are
                    // reported.
                    store->SaveAs(0, 0, values, "Item " + std::to_string(i % 40), "c");
                    if (i % 40 == 39)
                        for (int r = FCatalogue.ItemCount(store->UserCategory()) - 1; r >= 0; --r)
                            store->Delete(r);
                }
            } catch (...) {
                _exit(3);
            }
        }
        // With the parent's own write end closed, read returns 0 when the child dies instead of
        // waiting without end.
        close(done[1]);
        char byte;
        for (int n = 0; n < changes; ++n)
            ASSERT_EQ(read(done[0], &byte, 1), 1) << "the child ended early";
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        // SIGKILL can't be caught, so the child gets no chance to tidy up; waitpid then makes sure
        // it is gone before the file is read.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(done[0]);
        TProfileCatalogue after;
        EXPECT_NO_THROW(after.Load(FFile)) << changes;
        EXPECT_EQ(after.Cell(0, 0), FCatalogue.Cell(0, 0));
        EXPECT_EQ(after.CategoryCount(), 3) << "the finished saves are kept";
        // The next child starts from a copy of this table, and a store refuses to write when the
        // file differs from what was loaded.
        FCatalogue.Load(FFile);
    }
}

TEST(ProfileChange, JobsFollowTheirProfile) {
    struct TCase {
        TProfileChange Change;
        int Category, Item;
        TProfileUse Use;
        int CategoryAfter, ItemAfter;
    };
    using K = TProfileChangeKind;
    // A job on row 3 moves to 2 when row 1 is deleted. When the deletion took category 1 with it,
    // a job in category 2 moves to 1, but one in category 0 stays. A job whose own profile was
    // deleted keeps its indexes and is told by the result.
    const TCase cases[] = {
        {{K::Changed, 2, 1}, 2, 1, TProfileUse::Changed, 2, 1},
        {{K::Changed, 2, 1}, 2, 0, TProfileUse::Unaffected, 2, 0},
        {{K::Added, 2, 3}, 2, 1, TProfileUse::Unaffected, 2, 1},
        {{K::Deleted, 2, 1}, 2, 1, TProfileUse::Deleted, 2, 1},
        {{K::Deleted, 2, 1}, 2, 3, TProfileUse::Unaffected, 2, 2},
        {{K::Deleted, 2, 1}, 2, 0, TProfileUse::Unaffected, 2, 0},
        {{K::Deleted, 1, 0, true}, 2, 4, TProfileUse::Unaffected, 1, 4},
        {{K::Deleted, 1, 0, false}, 2, 4, TProfileUse::Unaffected, 2, 4},
        {{K::Deleted, 1, 0, true}, 0, 4, TProfileUse::Unaffected, 0, 4},
    };
    for (const TCase& c : cases) {
        // FollowProfileChange updates both indexes in place, so each case works on copies.
        int category = c.Category, item = c.Item;
        EXPECT_EQ(FollowProfileChange(c.Change, category, item), c.Use);
        EXPECT_EQ(category, c.CategoryAfter);
        EXPECT_EQ(item, c.ItemAfter);
    }
}

TEST_F(ProfileStoreTest, ListsSelectTheAddedItemAndANeighbourOfADeletedOne) {
    WriteCatalogue({"First", "Mine", "Last"});
    using K = TProfileChangeKind;
    using S = TProfileListSelection;
    EXPECT_EQ(SelectionAfterChange({K::Added, 2, 2}, FCatalogue, {0, 1}), (S{2, 2}));
    EXPECT_EQ(SelectionAfterChange({K::Changed, 2, 2}, FCatalogue, {0, 1}), (S{0, 1}));
    // The table is changed before the selection is asked for, because the answer depends on the
    // rows that remain. Two are left here: a selection on row 1 stays and now means "Last", and
    // one on row 2 moves to 1.
    FCatalogue.DeleteItem(2, 1);
    EXPECT_EQ(SelectionAfterChange({K::Deleted, 2, 1}, FCatalogue, {2, 1}), (S{2, 1}));
    EXPECT_EQ(SelectionAfterChange({K::Deleted, 2, 1}, FCatalogue, {2, 2}), (S{2, 1}));
    EXPECT_EQ(SelectionAfterChange({K::Deleted, 2, 1}, FCatalogue, {0, 1}), (S{0, 1}));
    // Only row 0 remains, so a selection on the deleted row 1 falls back to it.
    FCatalogue.DeleteItem(2, 1);
    EXPECT_EQ(SelectionAfterChange({K::Deleted, 2, 1}, FCatalogue, {2, 1}), (S{2, 0}));
    // The category went with its last item, so the selection goes to the first item of the
    // category before it.
    FCatalogue.DeleteItem(2, 0);
    EXPECT_EQ(SelectionAfterChange({K::Deleted, 2, 0, true}, FCatalogue, {2, 0}), (S{1, 0}));
}

} // namespace
} // namespace lumavid

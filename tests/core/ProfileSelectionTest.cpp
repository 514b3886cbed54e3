/*
 * Checks the two linked lists of a profile picker, where choosing a category rebuilds the items
 * and selects the first one. A catalogue built in memory feeds the selection, and the fixture logs
 * its notifications, so the tests can compare both the final state and the order of events. An
 * index of -1 stands for no selection throughout.
 */
#include "core/profiles/ProfileSelection.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

// The title is given twice, as the key and as the first field of the item's value, matching the
// cells a loaded catalogue returns.
std::string Cell(const std::string& section, const std::string& title) {
    return section + "||" + title + "||" + title + "||Caption||1&MP4@&&&0&44100&aac&2&128+&&&&&&&";
}

// Categories A (items a0 a1), B (b0), C (c0 c1 c2).
TProfileCatalogue ThreeCategories() {
    TProfileCatalogue catalogue;
    for (auto [section, count] : {std::pair{"A", 2}, {"B", 1}, {"C", 3}}) {
        std::string prefix(1, static_cast<char>(section[0] + 'a' - 'A'));
        // A category cannot be appended without an item, so item 0 goes in here and the loop below
        // starts at 1.
        int c = catalogue.AppendCategory(section, 0, Cell(section, prefix + "0"));
        for (int r = 1; r < count; ++r)
            catalogue.AppendItem(c, Cell(section, prefix + std::to_string(r)));
    }
    return catalogue;
}

class ProfileSelection : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler records the item count at the moment it runs, which shows whether the list
        // was already rebuilt by then.
        FSelection.OnCategoryChange = [this] {
            FEvents.push_back("category " + std::to_string(FSelection.CategoryIndex()) + " with " +
                              std::to_string(FSelection.Items().size()) + " items");
        };
        FSelection.OnItemChange = [this] {
            FEvents.push_back("item " + std::to_string(FSelection.ItemIndex()));
        };
    }

    // Members are initialised in declaration order, so the catalogue has to stand before the
    // selection constructed from it.
    TProfileCatalogue FCatalogue = ThreeCategories();
    TProfileSelection FSelection{FCatalogue};
    std::vector<std::string> FEvents;
};

TEST_F(ProfileSelection, SelectingACategoryByCodeRebuildsTheItemsLikeAUserSelection) {
    FSelection.SelectCategory(2);
    // The category handler runs first and already sees the three new items; the automatic choice
    // of item 0 is reported after it.
    EXPECT_EQ(FEvents, (std::vector<std::string>{"category 2 with 3 items", "item 0"}));
    ASSERT_EQ(FSelection.Items().size(), 3u);
    EXPECT_EQ(FSelection.Items()[2].Caption, "c2");
    EXPECT_EQ(FSelection.CurrentCell(), Cell("C", "c0"));

    FSelection.SelectItem(1);
    EXPECT_EQ(FSelection.CurrentCell(), Cell("C", "c1"));
    FSelection.SelectItem(1); // a repeated selection runs the handler again, as a user's would
    EXPECT_EQ(FEvents.back(), "item 1");
    EXPECT_EQ(FEvents.size(), 4u);
}

TEST_F(ProfileSelection, OutOfRangeSelectionsLeaveTheListWithoutSelection) {
    FSelection.SelectCategory(0);
    // Category A has two items, so 5 clears the item selection rather than keeping item 0 or
    // clamping to the last.
    FSelection.SelectItem(5);
    EXPECT_EQ(FSelection.ItemIndex(), -1);
    EXPECT_EQ(FSelection.CurrentCell(), "");
    FSelection.SelectCategory(3);
    EXPECT_EQ(FSelection.CategoryIndex(), -1);
    EXPECT_TRUE(FSelection.Items().empty());
}

TEST_F(ProfileSelection, ResetAppliesTheRememberedIndicesOnlyInsideTheLists) {
    struct Case {
        int Start1, Start2, Category, Item;
        std::size_t Items;
    };
    // A negative second index blocks the category as well, as {0, -1} shows, while one that is too
    // large still opens the category and leaves item 0.
    for (Case c : {Case{2, 1, 2, 1, 3}, Case{1, 0, 1, 0, 1},
                   Case{3, 7, -1, -1, 0}, // beyond the categories: nothing at all
                   Case{0, 7, 0, 0, 2},   // beyond the items: the category's first item stays
                   Case{-1, 0, -1, -1, 0}, Case{0, -1, -1, -1, 0}}) {
        // Starting from category 1 makes the cases that expect -1 prove that Reset clears an
        // earlier selection.
        FSelection.SelectCategory(1);
        FSelection.Reset(c.Start1, c.Start2);
        EXPECT_EQ(FSelection.CategoryIndex(), c.Category) << c.Start1 << "," << c.Start2;
        EXPECT_EQ(FSelection.ItemIndex(), c.Item) << c.Start1 << "," << c.Start2;
        EXPECT_EQ(FSelection.Items().size(), c.Items) << c.Start1 << "," << c.Start2;
    }
}

TEST(ProfileSelectionEmpty, AnEmptyCatalogueSelectsNothing) {
    TProfileCatalogue empty;
    TProfileSelection selection(empty);
    int changes = 0;
    // Both handlers raise one counter, so zero at the end means neither ran.
    selection.OnCategoryChange = selection.OnItemChange = [&] { ++changes; };
    selection.Reset(0, 0);
    EXPECT_EQ(selection.CategoryIndex(), -1);
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace lumavid

/*
 * Checks the pair of combo boxes that pick a profile by category and item, against a small encoded
 * catalogue written to a temporary folder. Each selector test loads that catalogue into the
 * fixture's two boxes, moves the selection by code or through a box, and reads back the box texts,
 * the indices, the emitted signals and the current cell. A further test covers the icon list from
 * which the boxes take their pictures. The boxes belong to the fixture, so they outlive the
 * selectors object that each test builds on them.
 */
#include "app/profiles/ProfileSelectors.h"

#include "core/profiles/ProfileScrambler.h"

#include <QComboBox>
#include <QImage>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

// Builds the decoded text of one profile. Profile("Small", 5) gives
// "Small||Caption||5&MP4@320*240&...", where 5 is the picture number; the choice lists after the
// plus sign are left empty.
std::string Profile(const std::string& title, int image) {
    return title + "||Caption||" + std::to_string(image) +
           "&MP4@320*240&mpeg4&Original&384&44100&aac&2&128+&&&&&&&";
}

QStringList Texts(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

class ProfileSelectors : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs this writable string; the folder
        // name is known only after the call.
        std::string folder = (fs::temp_directory_path() / "lumavid-selectors-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        FFolder = folder;
    }
    void TearDown() override { fs::remove_all(FFolder); }

    // Categories Video (ii 4: Small, Large), Audio (ii 15: Song), Disc (ii 13: PAL, NTSC, Auto).
    std::string WriteCatalogue(const std::string& extraLine = "") {
        std::string path = (FFolder / "Lumavid.qrv").string();
        std::ofstream out(path);
        out << "[Video]\nii=4\nSmall=" << EncodeProfileValue(Profile("Small", 5))
            << "\nLarge=" << EncodeProfileValue(Profile("Large", 21))
            << "\n[Audio]\nii=15\nSong=" << EncodeProfileValue(Profile("Song", 15))
            << "\n[Disc]\nii=13\n";
        for (const char* item : {"PAL", "NTSC", "Auto"})
            out << item << "=" << EncodeProfileValue(Profile(item, 13)) << "\n";
        // An extra section lands after Disc, the last category. The stream closes as the function
        // returns, so the file is complete before a caller loads it.
        out << extraLine << "\n";
        return path;
    }

    fs::path FFolder;
    QComboBox FCategoryBox, FItemBox;
};

TEST_F(ProfileSelectors, FormatPicturesAreAllPresentAndDrawn) {
    const QList<QIcon>& images = FormatImageList();
    // Counting the source folder makes a picture added there but left out of the list fail here.
    ASSERT_EQ(images.size(),
              std::distance(fs::directory_iterator(LUMAVID_SOURCE_DIR "/src/app/formats"),
                            fs::directory_iterator()));
    for (const QIcon& icon : images) {
        QImage picture = icon.pixmap(32, 32).toImage();
        ASSERT_EQ(picture.size(), QSize(32, 32));
        EXPECT_GT(qAlpha(picture.pixel(16, 16)), 0);
    }
    EXPECT_TRUE(FormatImage(images.size()).isNull());
    EXPECT_TRUE(FormatImage(-1).isNull());
}

TEST_F(ProfileSelectors, LoadFillsBothBoxesAndAppliesTheRememberedIndices) {
    TProfileSelectors selectors(&FCategoryBox, &FItemBox);
    selectors.Load(WriteCatalogue(), 2, 1);
    EXPECT_EQ(Texts(FCategoryBox), (QStringList{"Video", "Audio", "Disc"}));
    EXPECT_EQ(Texts(FItemBox), (QStringList{"PAL", "NTSC", "Auto"}));
    EXPECT_EQ(FCategoryBox.currentIndex(), 2);
    EXPECT_EQ(FItemBox.currentIndex(), 1);
    EXPECT_EQ(selectors.CurrentCell(), "Disc||NTSC||" + Profile("NTSC", 13));
    // Equal cache keys mean the same icon: the category takes its picture from its ii value, the
    // item from the number inside its profile.
    EXPECT_EQ(FCategoryBox.itemIcon(1).cacheKey(), FormatImage(15).cacheKey());
    EXPECT_EQ(FItemBox.itemIcon(0).cacheKey(), FormatImage(13).cacheKey());

    // Categories run from 0 to 2, so 3 selects nothing and leaves the items and the cell empty.
    selectors.Load(WriteCatalogue(), 3, 7);
    EXPECT_EQ(FCategoryBox.currentIndex(), -1);
    EXPECT_EQ(FItemBox.count(), 0);
    EXPECT_EQ(selectors.CurrentCell(), "");
}

TEST_F(ProfileSelectors, SelectingByCodeOrInTheBoxRebuildsTheItems) {
    TProfileSelectors selectors(&FCategoryBox, &FItemBox);
    selectors.Load(WriteCatalogue(), 0, 1);
    // The spies start after Load, so its own selection is not counted.
    QSignalSpy categories(&selectors, &TProfileSelectors::CategoryChanged);
    QSignalSpy items(&selectors, &TProfileSelectors::ItemChanged);

    selectors.SelectCategory(2);
    EXPECT_EQ(Texts(FItemBox), (QStringList{"PAL", "NTSC", "Auto"}));
    EXPECT_EQ(FCategoryBox.currentIndex(), 2);
    // The item index 1 given to Load is not carried over; a new category starts at its first item.
    EXPECT_EQ(FItemBox.currentIndex(), 0);
    ASSERT_EQ(categories.count(), 1);
    EXPECT_EQ(categories[0][0].toInt(), 2);
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items[0][0].toInt(), 0);

    FCategoryBox.setCurrentIndex(1); // as the user's choice in the box arrives
    EXPECT_EQ(Texts(FItemBox), (QStringList{"Song"}));
    EXPECT_EQ(selectors.CurrentCell(), "Audio||Song||" + Profile("Song", 15));
    FItemBox.setCurrentIndex(-1);
    EXPECT_EQ(selectors.ItemIndex(), -1);
    EXPECT_EQ(categories.count(), 2);
    // One item signal came from SelectCategory, one from the change to Audio and one from clearing
    // the item.
    EXPECT_EQ(items.count(), 3);
}

TEST_F(ProfileSelectors, MalformedCatalogueThrowsAndLeavesTheBoxes) {
    TProfileSelectors selectors(&FCategoryBox, &FItemBox);
    selectors.Load(WriteCatalogue(), 0, 0);
    // The added section holds an item without a value. The exception must come before the boxes
    // are touched, so the first load stays visible.
    EXPECT_THROW(selectors.Load(WriteCatalogue("[Bad]\nii=1\nItem="), 0, 0),
                 ProfileCatalogueException);
    EXPECT_EQ(FCategoryBox.count(), 3);
    EXPECT_EQ(selectors.CurrentCell(), "Video||Small||" + Profile("Small", 5));
}

} // namespace
} // namespace lumavid

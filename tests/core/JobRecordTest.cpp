/*
 * Checks the job record and the list that owns such records. A new record copies the process-wide
 * edit defaults when it is made, so later changes to the defaults reach later records only. The
 * fixture saves and restores those defaults around each test, because other tests would otherwise
 * start from changed values.
 */
#include "core/jobs/JobRecord.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

class JobRecordTest : public ::testing::Test {
protected:
    void SetUp() override { saved = EditDefaults(); }
    void TearDown() override { EditDefaults() = saved; }
    TEditSettings saved;
};

TEST_F(JobRecordTest, NewRecordsStartFromTheCurrentDefaults) {
    TOutFileSet first;
    EXPECT_EQ(first.Volume, "256");
    EXPECT_EQ(first.ScaleSize, "320:240");
    EXPECT_EQ(first.RotateAngle, "45");
    EXPECT_EQ(first.TimestampExpression, "0.5*PTS");
    EXPECT_EQ(first.ImageTransparentColor, 0xFFFFFFu);
    EXPECT_EQ(first.ImageOpacity, 100);
    EXPECT_EQ(first.TextOverlay, kMakerWebAddress);
    EXPECT_EQ(first.TextOverlayFont, (TFontDesc{0xFFFFFF, "Tahoma", 14, fsBold}));
    EXPECT_EQ(first.ProfileCategory, -1);
    EXPECT_TRUE(first.OutputFileName.empty());

    // The copy takes just the edit settings of the record, not its file names. This local hides
    // the fixture's member of the same name, so TearDown still restores the original defaults.
    TEditSettings saved = first;
    saved.CropOn = true;
    saved.CropTop = "8";
    saved.TextOverlayFont.Name = "Serif";
    EditDefaults() = saved;

    TOutFileSet second;
    EXPECT_TRUE(second.CropOn);
    EXPECT_EQ(second.CropTop, "8");
    EXPECT_EQ(second.TextOverlayFont.Name, "Serif");
    EXPECT_FALSE(first.CropOn);
    EXPECT_EQ(first.TextOverlayFont.Name, "Tahoma");
}

TEST_F(JobRecordTest, CopyGivesTheTargetItsOwnFont) {
    TOutFileSet source;
    source.FileName = "/in/a.avi";
    source.TrimEnd = 5'000'000;
    source.TextOverlayFont = {0x0000FF, "Mono", 20, TFontStyles(fsItalic | fsUnderline)};
    TOutFileSet target;
    CopyOutFileSet(source, target);
    EXPECT_EQ(target.FileName, "/in/a.avi");
    EXPECT_EQ(target.TrimEnd, 5'000'000);
    EXPECT_EQ(target.TextOverlayFont, source.TextOverlayFont);

    // Changing the target after the copy shows that the two records share no font.
    target.TextOverlayFont.Size = 30;
    target.TextOverlayFont.Style = fsStrikeOut;
    EXPECT_EQ(source.TextOverlayFont.Size, 20);
    EXPECT_EQ(source.TextOverlayFont.Style, fsItalic | fsUnderline);
}

TEST_F(JobRecordTest, ListOwnsItsRecordsAndShiftsOnDelete) {
    TOutFileSetList list;
    auto make = [](const char* name) {
        auto record = std::make_unique<TOutFileSet>();
        record->FileName = name;
        return record;
    };
    EXPECT_EQ(list.Add(make("a")), 0);
    EXPECT_EQ(list.Add(make("c")), 1);
    EXPECT_EQ(list.Insert(1, make("b")), 1);
    EXPECT_EQ(list.Insert(3, make("d")), 3);
    // The reference is kept across the Delete below, which is valid only because the list moves
    // pointers and not the records themselves.
    TOutFileSet& c = list[2];

    list.Delete(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0].FileName, "a");
    EXPECT_EQ(&list[1], &c) << "later records keep their identity";
    EXPECT_EQ(list[2].FileName, "d");

    EXPECT_THROW(list.Delete(3), std::out_of_range);
    // An insert position may equal the count, which appends, as with 3 above. With three records
    // left, 5 is out of range.
    EXPECT_THROW(list.Insert(5, make("x")), std::out_of_range);
    EXPECT_THROW((void)list[-1], std::out_of_range);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
} // namespace lumavid

// Merging as a person with an assistive tool does: the Merge box is ticked through its toggle
// action (as a screen reader ticks it), not clicked.

#include "app/list/FilesModel.h"
#include "app/run/MergeMode.h"
#include "e2e/UserSession.h"

#include <QAccessible>
#include <QCheckBox>
#include <algorithm>

namespace lumavid::e2e {
namespace {

using AssistiveMergeTest = TUserSession;

// Two generated clips are listed, the Merge box is toggled through its accessible action
// interface, and Start is clicked. The name read from the merged row's output cell is then looked
// for in the output folder and its duration measured.
TEST_F(AssistiveMergeTest, MergeTickedByAScreenReaderJoinsTheTwoListedClipsIntoOneFile) {
    const std::string first = MakeInput("beach.mp4", PhoneClip(1.0));
    const std::string second = MakeInput("harbour walk.mkv", PhoneClip(1.5));

    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({first, second});
    ASSERT_EQ(RowCount(), 2);

    QCheckBox* merge = Window().Controls().chkMergeAll;
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(merge);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), "Merge");
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Two inputs plus the merged row make three; row 2 is read below, so the test ends here
    // without it.
    ASSERT_TRUE(WaitUntil([&] { return RowCount() == 3; }, 5000))
        << "the merged row did not appear";
    EXPECT_TRUE(box->state().checked);
    const std::string merged = Cell(2, TFilesModel::OutputColumn).toStdString();
    ASSERT_FALSE(merged.empty());

    Click(Window().Controls().btnStart);
    const std::string folder = OutputFolder();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> names = Names(folder);
            // The file's presence alone does not show that merging has ended, so both must hold
            // before it is read.
            return !Window().MergeMode()->Merging() &&
                   std::find(names.begin(), names.end(), merged) != names.end();
        },
        120000))
        << BoxTexts().join(" | ").toStdString();
    const test::TMediaFacts facts = test::ReadMediaFacts(folder + "/" + merged);
    // Microseconds to seconds: 1.0 + 1.5 gives 2.5, and a file holding just one clip falls below
    // the 2.2 limit.
    EXPECT_NEAR(double(facts.Duration) / 1e6, 2.5, 0.3) << merged;
}

} // namespace
} // namespace lumavid::e2e

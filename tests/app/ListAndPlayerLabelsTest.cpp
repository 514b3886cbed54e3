// What the main window's list header and preview player say: captions that differ and show
// whole, names that get the room the other columns leave, one time format in the player.

#include "ShownMainWindow.h"
#include "app/preview/PreviewControl.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>

namespace lumavid {
namespace {

class ListAndPlayerLabelsTest : public test::TShownMainWindow {};

// At the window's usual size, wider and at its smallest, every caption differs from the others
// and fits its column. The name columns share what the other columns leave: the columns fill the
// list exactly (no blank strip on the right) unless even the captions do not fit, and width the
// window gains goes to the names.
TEST_F(ListAndPlayerLabelsTest, ListCaptionsDifferShowWholeAndTheNamesTakeTheRest) {
    test::TMediaSpec clip;
    AddClips({{"a rather long input file name of a holiday clip.mp4", clip}});
    QTableView* list = Controls().lvFiles;
    ASSERT_TRUE(list->isVisible());
    const QHeaderView* header = list->horizontalHeader();
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QSize usual(960, 600); // the designed size, which a larger screen opens at
    std::vector<int> nameWidths;
    for (const QSize size : {usual, usual + QSize(200, 0), FWindow->minimumSize()}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        FWindow->resize(size);
        QCoreApplication::processEvents();
        QSet<QString> captions;
        int total = 0;
        for (int column = 0; column < header->count(); ++column) {
            const QString caption =
                list->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_FALSE(caption.isEmpty()) << column;
            EXPECT_FALSE(captions.contains(caption)) << caption.toStdString();
            captions.insert(caption);
            EXPECT_GE(header->sectionSize(column),
                      header->fontMetrics().horizontalAdvance(caption) + margins)
                << caption.toStdString();
            total += header->sectionSize(column);
        }
        const int inputName = header->sectionSize(0);
        if (size == FWindow->minimumSize()) {
            EXPECT_GE(total, list->viewport()->width());
        } else {
            EXPECT_EQ(total, list->viewport()->width());
            EXPECT_LE(std::abs(inputName - header->sectionSize(TFilesModel::OutputColumn)), 1);
        }
        nameWidths.push_back(inputName);
    }
    EXPECT_NEAR(nameWidths[1] - nameWidths[0], 100, 1);
}

// The time under the player reads position / length in one format, to the tenth of a second,
// before a file is open, paused on the first picture, and while it plays.
TEST_F(ListAndPlayerLabelsTest, PlayerTimeShowsPositionAndLengthToTheTenth) {
    QLabel* time = Controls().PreviewGroup->Time;
    EXPECT_EQ(time->text(), "00:00:00.0 / 00:00:00.0");
    test::TMediaSpec clip;
    clip.Width = 174;
    clip.Height = 98;
    clip.Duration = 2.5;
    AddClips({{"clip.mp4", clip}});
    Controls().lvFiles->selectRow(0);
    const QRegularExpression format(R"(^\d\d:\d\d:\d\d\.\d / \d\d:\d\d:\d\d\.\d$)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return time->text().endsWith(" / 00:00:02.5"); }, 8000))
        << time->text().toStdString();
    EXPECT_TRUE(time->text().startsWith("00:00:00.")) << time->text().toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return Controls().PreviewGroup->Play->isEnabled(); }, 3000));
    Controls().PreviewGroup->Play->click();
    QStringList shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (shown.isEmpty() || shown.back() != time->text()) shown << time->text();
            return time->text().startsWith("00:00:01.");
        },
        8000))
        << shown.join(", ").toStdString();
    for (const QString& text : shown)
        EXPECT_TRUE(format.match(text).hasMatch()) << text.toStdString();
}

} // namespace
} // namespace lumavid

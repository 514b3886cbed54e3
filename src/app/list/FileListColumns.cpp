#include "app/list/FileListColumns.h"

#include "app/list/FilesModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace lumavid {

namespace {

// The designed width of each column and the widest text it commonly holds (a rarer, longer one
// is shortened with an ellipsis); the progress column draws a bar with a percentage. The name
// columns have neither: they take a share of what the others leave.
struct TColumnFit {
    int DesignWidth;
    const char* WidestText; // nullptr: a name column
};

const TColumnFit kColumns[TFilesModel::ColumnCount] = {
    {0, nullptr}, {65, "00:00:00"},    {55, "999.99MB"},    {0, nullptr},
    {95, "100%"}, {85, "00:00/00:00"}, {55, "999.99MB(E)"},
};

// The blank the row drawing keeps on either side of a cell's text, and a little air.
constexpr int kCellPadding = 2 * 2 + 4;

} // namespace

TFileListColumns::TFileListColumns(QTableView& view) : QObject(&view), FView(view) {
    FView.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FView.viewport()->installEventFilter(this);
    connect(FView.model(), &QAbstractItemModel::headerDataChanged, this, &TFileListColumns::Fit);
    Fit();
}

void TFileListColumns::Fit() {
    QHeaderView& header = *FView.horizontalHeader();
    const QFontMetrics cellMetrics(FView.font());
    int fixedWidth = 0;
    int nameColumns = 0;
    for (int column = 0; column < TFilesModel::ColumnCount; ++column) {
        const TColumnFit& fit = kColumns[column];
        if (!fit.WidestText) {
            ++nameColumns;
            continue;
        }
        const int cell =
            cellMetrics.horizontalAdvance(QString::fromLatin1(fit.WidestText)) + kCellPadding;
        const int width = std::max({fit.DesignWidth, header.sectionSizeHint(column), cell});
        header.resizeSection(column, width);
        fixedWidth += width;
    }
    // The first name column takes the odd pixel.
    int rest = std::max(0, FView.viewport()->width() - fixedWidth);
    for (int column = 0; column < TFilesModel::ColumnCount; ++column) {
        if (kColumns[column].WidestText) continue;
        const int share = (rest + nameColumns - 1) / nameColumns;
        header.resizeSection(column, std::max(header.sectionSizeHint(column), share));
        rest -= share;
        --nameColumns;
    }
}

bool TFileListColumns::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FView.viewport() && event->type() == QEvent::Resize) Fit();
    return QObject::eventFilter(watched, event);
}

} // namespace lumavid

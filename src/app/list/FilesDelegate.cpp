/*
 * Paints the cells of the file list by hand: striped rows, a selection frame that runs across the
 * columns, elided text and a progress bar. The paint method takes text, colours and job state from
 * the model's roles and passes the progress column on to DrawProgressBar, which gets its figure
 * from BarPercentage. Each cell is painted on its own, so whatever spans the row has to meet
 * exactly at the cell borders.
 */
#include "app/list/FilesDelegate.h"

#include "app/list/FilesModel.h"

#include <QAbstractItemView>
#include <QPainter>
#include <cmath>

namespace lumavid {

int BarPercentage(double position, double maximum) {
    // This test comes first so that a maximum of 0 never reaches the division: 0 of 0 gives 100.
    // Past both tests the position lies strictly between 0 and the maximum. The result is rounded,
    // so 99.6 of 100 already reads as 100.
    if (position >= maximum) return 100;
    if (position <= 0) return 0;
    return int(std::nearbyint(position / maximum * 100.0));
}

void DrawProgressBar(QPainter& painter, const QRect& cell, double position, double maximum,
                     const QColor& background, const QColor& textColor, const QColor& frameColor,
                     const QColor& barColor, const QString& caption) {
    const int percentage = BarPercentage(position, maximum);
    painter.fillRect(cell, background);
    const QRect frame = cell.adjusted(2, 3, -2, -3);
    painter.setPen(frameColor);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // the rectangle is made one smaller to stay within the frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    const QRect inner = frame.adjusted(2, 2, -2, -2);
    // The empty part is rounded and the bar takes the rest, so at 100 percent it fills the inside
    // completely. In a cell 95 wide the inside is 87 wide; at 40 percent the empty part is 52 and
    // the bar 35.
    const int empty = int(std::nearbyint((100 - percentage) / 100.0 * inner.width()));
    painter.fillRect(QRect(inner.left(), inner.top(), inner.width() - empty, inner.height()),
                     barColor);
    painter.setPen(textColor);
    const QString text =
        caption.isEmpty()
            ? QString::number(percentage) + QLatin1Char('%')
            : painter.fontMetrics().elidedText(caption, Qt::ElideRight, inner.width());
    painter.drawText(cell, Qt::AlignCenter, text);
}

void TFilesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const int row = index.row(), column = index.column();
    const bool selected = option.state & QStyle::State_Selected;
    // The merged row of merge mode says so with its own colour and font, and is selected in yellow.
    const QVariant foreground = index.data(Qt::ForegroundRole);
    const QVariant font = index.data(Qt::FontRole);
    const bool merged = foreground.isValid();
    const QColor background = selected       ? (merged ? QColor(Qt::yellow) : RowColors::Selected)
                              : row % 2 == 0 ? RowColors::Even
                                             : RowColors::Odd;
    // Only the outer cells are inset at the sides. The cells between them keep their full width,
    // so the frame can pass through without gaps.
    const bool first = column == 0, last = column == index.model()->columnCount() - 1;
    // The row's rectangle is its bounds less one pixel on every side.
    const QRect cell = option.rect.adjusted(first ? 1 : 0, 1, last ? -1 : 0, -1);

    // The view uses the same painter for other cells, so the pen, brush and font set below must be
    // put back at the end.
    painter->save();
    painter->fillRect(option.rect, background);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (column == TFilesModel::ProgressColumn) {
        bool number = false;
        const double position = text.toDouble(&number);
        const QVariant state = index.data(TFilesModel::StateRole);
        const bool failed = state.isValid() && state.toInt() == int(TJobState::Failed);
        const bool stopped = state.isValid() && state.toInt() == int(TJobState::Stopped);
        // Text that is not a number draws an empty bar. A text under BarTextRole replaces the
        // percentage, and a failed job takes precedence over the other colours.
        DrawProgressBar(*painter, cell, number ? position : 0, 100, background,
                        failed ? RowColors::FailedFrame : QColor(Qt::black),
                        failed ? RowColors::FailedFrame : RowColors::BarFrame,
                        failed    ? RowColors::FailedBar
                        : stopped ? RowColors::StoppedBar
                                  : RowColors::Bar,
                        index.data(TFilesModel::BarTextRole).toString());
    }
    if (selected) {
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        painter->setPen(view && view->hasFocus() ? RowColors::FocusFrame : RowColors::Frame);
        const QRect r = cell.adjusted(0, 0, -1, -1);
        // Each cell draws its own piece of the frame. Except in the last column, the line runs one
        // pixel further to reach the cell's edge and join the next piece; the last column ends at
        // its closing vertical line.
        painter->drawLine(r.topLeft(), QPoint(r.right() + (last ? 0 : 1), r.top()));
        painter->drawLine(r.bottomLeft(), QPoint(r.right() + (last ? 0 : 1), r.bottom()));
        if (first) painter->drawLine(r.topLeft(), r.bottomLeft());
        if (last) painter->drawLine(r.topRight(), r.bottomRight());
    }
    // The text goes over the selection's frame: the frame runs through the font's descent, where
    // underscores are drawn.
    if (column != TFilesModel::ProgressColumn) {
        const QRect textRect = column == TFilesModel::OutputColumn ? cell.adjusted(4, 0, -4, 0)
                                                                   : cell.adjusted(2, 0, -2, 0);
        QFont textFont = option.font;
        // Only the weight is taken from the model's font. Family and size stay those of the view,
        // so a merged row keeps the same text size as the rest.
        if (font.isValid()) textFont.setBold(font.value<QFont>().bold());
        painter->setPen(merged ? foreground.value<QColor>() : QColor(Qt::black));
        painter->setFont(textFont);
        painter->drawText(
            textRect, TFilesModel::ColumnAlignment(column) | Qt::TextSingleLine,
            QFontMetrics(textFont).elidedText(text, Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

} // namespace lumavid

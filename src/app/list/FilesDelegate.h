#pragma once

#include <QStyledItemDelegate>

class QPainter;

namespace lumavid {

// Colours of the file list's rows.
namespace RowColors {
inline const QColor Even(242, 242, 242);
inline const QColor Odd(215, 215, 215);
inline const QColor Selected(185, 204, 236);
inline const QColor FocusFrame(122, 160, 218);
inline const QColor Frame(152, 181, 226);
inline const QColor BarFrame(7, 126, 235);
inline const QColor Bar(0, 191, 191);
// The bar of a job that failed, and of one that was stopped.
inline const QColor FailedFrame(192, 0, 0);
inline const QColor FailedBar(240, 140, 140);
inline const QColor StoppedBar(160, 160, 160);
} // namespace RowColors

// The percentage a bar of position P and maximum M shows: round(P / M * 100) (ties to even) while
// 0 < P < M, 0 for P <= 0 below M, 100 from M on.
int BarPercentage(double position, double maximum);

// DrawProgressBar: the cell filled with background, a framed bar inside it filled to the
// percentage, and "%d%" centred over it in textColor (caption instead when given, shortened with
// an ellipsis to fit).
void DrawProgressBar(QPainter& painter, const QRect& cell, double position, double maximum,
                     const QColor& background, const QColor& textColor, const QColor& frameColor,
                     const QColor& barColor, const QString& caption = {});

// Draws the file list's rows: alternating backgrounds, the selected row's colour and a 1-pixel
// frame around the whole row (focus colour while the list has the focus), texts on one line,
// vertically centred and shortened with an ellipsis, the Output File text 4 pixels in from each
// side, and the Progress column as a bar that says how the job stands (a failed job's bar in red,
// a stopped one's in grey). No objects are created while drawing.
class TFilesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace lumavid

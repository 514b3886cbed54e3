/*
 * Paints two pictures of equal size either beside each other or as one picture divided at
 * FSplitPosition. The setters store their values and call update(), and paintEvent works out the
 * whole layout anew from them and the widget's size. SplitRect serves both painting and the mouse,
 * so the line lands under the pointer. The split position is a share of the picture's width, so it
 * survives resizing, new pictures and a change of view.
 */
#include "app/edit/CompareView.h"

#include "preview/widget/PictureView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace lumavid {

namespace {

constexpr int kGap = 4; // between the two pictures side by side

void DrawCaption(QPainter& painter, const QRect& picture, const QString& caption,
                 Qt::Alignment side) {
    if (caption.isEmpty()) return;
    const QRect box = painter.fontMetrics()
                          .boundingRect(caption)
                          .adjusted(-4, -2, 4, 2)
                          .translated(0, painter.fontMetrics().ascent());
    // The box sits 4 pixels inside the picture's top left corner, or its top right one for
    // AlignRight.
    QRect placed(picture.topLeft() + QPoint(4, 4), box.size());
    if (side & Qt::AlignRight) placed.moveRight(picture.right() - 4);
    painter.fillRect(placed, QColor(0, 0, 0, 160));
    painter.setPen(Qt::white);
    painter.drawText(placed, Qt::AlignCenter, caption);
}

} // namespace

TCompareView::TCompareView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 135);
    // Qt then does not clear the background, so paintEvent has to cover the whole widget itself;
    // it starts with a black fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCompareView::SetPictures(const QImage& source, const QImage& result) {
    FSource = source;
    FResult = result;
    update();
}

void TCompareView::Clear() {
    // Null pictures make paintEvent stop after the black fill.
    SetPictures({}, {});
}

void TCompareView::SetSplit(bool split) {
    FSplit = split;
    setCursor(split ? Qt::SplitHCursor : Qt::ArrowCursor);
    update();
}

void TCompareView::SetCaptions(const QString& source, const QString& result) {
    FSourceCaption = source;
    FResultCaption = result;
    update();
}

QRect TCompareView::SplitRect() const {
    return FittedRect(FResult.width(), FResult.height(), width(), height());
}

void TCompareView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (FSource.isNull() || FResult.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!FSplit) {
        // A width of 1004 gives two halves of 500, the right one starting at 504. An odd pixel
        // left over stays black at the right edge.
        const int half = (width() - kGap) / 2;
        const QRect left = FittedRect(FSource.width(), FSource.height(), half, height());
        const QRect right = FittedRect(FResult.width(), FResult.height(), half, height())
                                .translated(half + kGap, 0);
        painter.drawImage(left, FSource);
        painter.drawImage(right, FResult);
        DrawCaption(painter, left, FSourceCaption, Qt::AlignLeft);
        DrawCaption(painter, right, FResultCaption, Qt::AlignLeft);
        return;
    }
    const QRect target = SplitRect();
    // With a target 640 wide at left 0 and a position of 0.25, the line is at 160. A source 1920
    // wide gives a scale of 3, so its first 480 columns are drawn left of the line and the
    // result's columns from 480 on right of it.
    const int line = target.left() + int(FSplitPosition * target.width() + 0.5);
    const double scale = double(FSource.width()) / target.width();
    const int sourceWidth = int((line - target.left()) * scale + 0.5);
    painter.drawImage(QRect(target.left(), target.top(), line - target.left(), target.height()),
                      FSource, QRect(0, 0, sourceWidth, FSource.height()));
    // QRect::right() is the last column inside the rectangle, hence the 1 added to get the
    // remaining width.
    painter.drawImage(QRect(line, target.top(), target.right() + 1 - line, target.height()),
                      FResult,
                      QRect(sourceWidth, 0, FResult.width() - sourceWidth, FResult.height()));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(line, target.top(), line, target.bottom());
    DrawCaption(painter, target, FSourceCaption, Qt::AlignLeft);
    DrawCaption(painter, target, FResultCaption, Qt::AlignRight);
}

void TCompareView::MoveSplit(int x) {
    const QRect target = SplitRect();
    // An empty target would make the division below meaningless.
    if (!FSplit || target.width() <= 0) return;
    // A drag beyond the picture stops at its edge: left of it gives 0, right of it 1.
    FSplitPosition = std::clamp(double(x - target.left()) / target.width(), 0.0, 1.0);
    update();
}

void TCompareView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) MoveSplit(event->position().toPoint().x());
}

void TCompareView::mouseMoveEvent(QMouseEvent* event) {
    // In a move event button() is always NoButton; the buttons held down are in buttons().
    if (event->buttons() & Qt::LeftButton) MoveSplit(event->position().toPoint().x());
}

} // namespace lumavid

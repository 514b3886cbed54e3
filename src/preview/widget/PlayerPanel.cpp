/*
 * Keeps one picture and redraws the whole panel from it: SetPicture and Clear replace FPicture and
 * schedule a paint, and paintEvent lays down black, the fitted picture and then the subtitles.
 * Size changes are passed on through DisplayResized.
 */
#include "preview/widget/PlayerPanel.h"

#include "preview/pipeline/SyncRules.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumavid {

namespace {

// The QImage borrows the pixels without copying them, so the bitmap must outlive it.
QImage WrapBitmap(const TBitmap& bitmap) {
    return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                  QImage::Format_BGR888);
}

} // namespace

TPlayerPanel::TPlayerPanel(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent must cover the whole widget, as its black
    // fill does before the early return.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(16, 16);
}

void TPlayerPanel::SetPicture(TPreviewPicture picture) {
    FPicture = std::move(picture);
    update();
}

void TPlayerPanel::Clear() {
    FPicture = {};
    update();
}

void TPlayerPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!FPicture.Bitmap || FPicture.Bitmap->Empty()) return;
    const TDisplayRect r = FitDisplayRect(FPicture.Aspect, width(), height());
    const QRect target(r.X, r.Y, r.Width, r.Height);
    const QImage image = WrapBitmap(*FPicture.Bitmap);
    // Smoothing matters only when the picture is scaled.
    if (image.size() != target.size()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    DrawSubtitleLines(painter, target);
}

// White text with a dark outline, centred near the bottom of the picture.
void TPlayerPanel::DrawSubtitleLines(QPainter& painter, const QRect& area) {
    if (FPicture.SubtitleLines.empty()) return;
    QFont font = painter.font();
    // A picture 480 high gives 34 pixels; one 120 high would give 8 and gets 10.
    font.setPixelSize(std::max(10, area.height() / 14));
    font.setBold(true);
    const QFontMetrics metrics(font);
    QPainterPath path;
    int y = area.bottom() - metrics.descent() - area.height() / 20;
    // Laid out from the last line upwards, so the last keeps its place at the bottom and further
    // lines stack above it.
    for (auto it = FPicture.SubtitleLines.rbegin(); it != FPicture.SubtitleLines.rend(); ++it) {
        const QString line = QString::fromStdString(*it);
        const int x = area.left() + (area.width() - metrics.horizontalAdvance(line)) / 2;
        path.addText(x, y, font, line);
        y -= metrics.lineSpacing();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the glyph edges; the white fill must follow to cover its inner half,
    // leaving about 1.5 pixels of outline.
    painter.strokePath(path, QPen(Qt::black, 3));
    painter.fillPath(path, Qt::white);
}

void TPlayerPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit DisplayResized(size());
}

void TPlayerPanel::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace lumavid

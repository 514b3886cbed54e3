/*
 * Keeps one image and repaints it on black, with its place worked out by FittedRect from the
 * widget's current size at each paint.
 */
#include "preview/widget/PictureView.h"

#include <QPainter>
#include <cmath>

namespace lumavid {

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPictureView::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

QRect FittedRect(int sw, int sh, int tw, int th) {
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return {};
    // Source pixels per target pixel; the larger ratio fills its axis. For 1920x1080 in 800x600, a
    // is 2.4 and b 1.8, so the height is 450 and the margin 75.
    const double a = double(sw) / tw, b = double(sh) / th;
    if (a >= b) {
        const int margin = int(std::lround((th - sh / a) / 2));
        return QRect(0, margin, tw, th - 2 * margin);
    }
    const int margin = int(std::lround((tw - sw / b) / 2));
    return QRect(margin, 0, tw - 2 * margin, th);
}

void TPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (FPicture.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(FittedRect(FPicture.width(), FPicture.height(), width(), height()), FPicture);
}

} // namespace lumavid

#include "preview/realtime/Previewer.h"

#include <QImage>
#include <QPainter>

namespace lumavid {

TPreviewer::TPreviewer(std::shared_ptr<TPreviewFrame> frame, const QString& workingName,
                       QWidget* parent)
    : QWidget(parent), FFrame(std::move(frame)), FWorkingName(workingName) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(workingName);
}

void TPreviewer::ShowFrame() {
    FFrame->FrameShown();
    update();
}

// The picture keeps its shape: centred, as large as the page allows, with black bars beside or
// above and below it.
void TPreviewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // The stored picture is wrapped, not copied; the converting thread skips its frames while
    // this paints.
    FFrame->Paint([&](const TBitmap& picture) {
        const QImage image(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(),
                           QImage::Format_BGR888);
        QRect target(QPoint(), image.size().scaled(size(), Qt::KeepAspectRatio));
        target.moveCenter(rect().center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    });
}

} // namespace lumavid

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

void TPreviewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The stored picture is wrapped, not copied; the converting thread skips its frames while
    // this paints.
    const bool painted = FFrame->Paint([&](const TBitmap& picture) {
        const QImage image(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(),
                           QImage::Format_BGR888);
        painter.drawImage(rect(), image);
    });
    if (!painted) painter.fillRect(rect(), Qt::black);
}

} // namespace lumavid

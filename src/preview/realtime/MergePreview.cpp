#include "preview/realtime/MergePreview.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QThread>

namespace lumavid {

void TMergePreview::PreviewBitmap(const TPreviewInfo& info) const {
    QLabel* image = FImage.data();
    if (image == nullptr || info.Bitmap == nullptr || info.Bitmap->Empty()) return;
    const TBitmap& bitmap = *info.Bitmap;
    const QImage picture = QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                                  QImage::Format_BGR888)
                               .copy();
    if (QThread::currentThread() == image->thread()) {
        image->setPixmap(QPixmap::fromImage(picture));
        return;
    }
    QMetaObject::invokeMethod(
        image, [image, picture] { image->setPixmap(QPixmap::fromImage(picture)); },
        Qt::QueuedConnection);
}

} // namespace lumavid

/*
 * Passes a merge's bitmap to the picture view as an image of its own, directly on the view's
 * thread and queued from others.
 */
#include "preview/realtime/MergePreview.h"

#include <QImage>
#include <QThread>

namespace lumavid {

namespace {

void Show(TPictureView* image, const QImage& picture) {
    image->SetPicture(picture);
    image->show();
}

} // namespace

void TMergePreview::PreviewBitmap(const TPreviewInfo& info) const {
    TPictureView* image = FImage.data();
    if (image == nullptr || info.Bitmap == nullptr || info.Bitmap->Empty()) return;
    const TBitmap& bitmap = *info.Bitmap;
    // QImage only wraps the bitmap's pixels; copy() detaches them, as a queued call may run after
    // the caller's bitmap has changed or gone.
    const QImage picture = QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                                  QImage::Format_BGR888)
                               .copy();
    if (QThread::currentThread() == image->thread()) return Show(image, picture);
    // With the view as context, Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        image, [image, picture] { Show(image, picture); }, Qt::QueuedConnection);
}

} // namespace lumavid

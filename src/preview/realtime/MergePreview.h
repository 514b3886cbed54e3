#pragma once

// The realtime preview of a merge: the merge engine's preview bitmaps (OnPreviewBitmap, phBitmap)
// shown in one picture view, in the picture's own shape, which keeps the last picture it was
// given. The view is shown with the first picture.

#include "engine/component/FFEvents.h"
#include "preview/widget/PictureView.h"

#include <QPointer>

namespace lumavid {

class TMergePreview {
public:
    explicit TMergePreview(TPictureView* image) : FImage(image) {}

    // QorvFFmpegMergePreviewBitmap. Any thread: the picture is copied at once; off the UI thread
    // it is shown through the UI thread's event queue.
    void PreviewBitmap(const TPreviewInfo& info) const;

private:
    QPointer<TPictureView> FImage; // ImageMerge
};

} // namespace lumavid

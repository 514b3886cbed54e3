#pragma once

// The realtime preview of a merge: the merge engine's preview bitmaps (OnPreviewBitmap, phBitmap)
// shown in one image, which keeps the last picture it was given.

#include "engine/component/FFEvents.h"

#include <QPointer>

class QLabel;

namespace lumavid {

class TMergePreview {
public:
    explicit TMergePreview(QLabel* image) : FImage(image) {}

    // QorvFFmpegMergePreviewBitmap. Any thread: the picture is copied at once; off the UI thread
    // it is shown through the UI thread's event queue.
    void PreviewBitmap(const TPreviewInfo& info) const;

private:
    QPointer<QLabel> FImage; // ImageMerge
};

} // namespace lumavid

#pragma once

#include "preview/pipeline/PlayerTypes.h"

#include <QWidget>

namespace lumavid {

// The black display area of the preview player. It draws only the latest picture it was handed,
// in the centred rectangle of the picture's aspect (so a resize keeps the aspect), with text
// subtitles over its lower part. A click gives it the focus. UI thread only.
class TPlayerPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPlayerPanel(QWidget* parent = nullptr);

    void SetPicture(TPreviewPicture picture);
    // Back to plain black.
    void Clear();
    bool HasPicture() const { return FPicture.Bitmap != nullptr; }

signals:
    // The size of the display area changed (also once when first shown).
    void DisplayResized(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void DrawSubtitleLines(QPainter& painter, const QRect& area);

    TPreviewPicture FPicture;
};

} // namespace lumavid

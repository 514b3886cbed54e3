/*
 * Draws a job's image and text straight into the frame's bitmap. Draw takes the image first, so
 * the text box covers it where they overlap. BlendImage works on the raw bytes, three per pixel,
 * while DrawText paints through a QImage laid over the same memory, so nothing has to be copied
 * back.
 */
#include "app/FrameOverlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lumavid {

void TFrameOverlay::BlendImage(TBitmap& frame, const TBitmap& image, int left, TColor transparent,
                               int alpha, int top) {
    // With alpha in 0..255 the weighted mean below stays in 0..255 and fits a byte.
    alpha = std::clamp(alpha, 0, 255);
    // Cuts the image to the part over the frame. With left = -10 and width 50 on a wide frame,
    // columns 0 to 39 are drawn, read from image column 10 on.
    const int firstX = std::max(left, 0), lastX = std::min(left + image.Width(), frame.Width());
    const int firstY = std::max(top, 0), lastY = std::min(top + image.Height(), frame.Height());
    if (firstX >= lastX || firstY >= lastY) return;
    // Same order as the bytes in a row: blue, green, red.
    const std::uint8_t clear[3] = {ColorBlue(transparent), ColorGreen(transparent),
                                   ColorRed(transparent)};
    for (int y = firstY; y < lastY; ++y) {
        std::uint8_t* out = frame.Row(y) + firstX * 3;
        const std::uint8_t* in = image.Row(y - top) + (firstX - left) * 3;
        for (int x = firstX; x < lastX; ++x, out += 3, in += 3) {
            if (in[0] == clear[0] && in[1] == clear[1] && in[2] == clear[2]) continue;
            // Alpha 128, image 200 and frame 100 give (25600 + 12700) / 255 = 150; alpha 0 leaves
            // the frame as it was.
            for (int c = 0; c < 3; ++c)
                out[c] = std::uint8_t((alpha * in[c] + (255 - alpha) * out[c]) / 255);
        }
    }
}

void TFrameOverlay::DrawText(TBitmap& frame, const TOutputCallerFields& fields) const {
    if (frame.Empty() || fields.AddTxet.empty()) return;
    QImage canvas(frame.Bits(), frame.Width(), frame.Height(), frame.Stride(),
                  QImage::Format_BGR888);
    QFont font(QString::fromStdString(fields.AddTextFontDalogName));
    // 12 points at 96 dpi become 16 pixels. Qt needs a pixel size above zero, hence the minimum of
    // 1.
    font.setPixelSize(
        std::max(1, int(std::lround(fields.AddTextFontDalogSize * FDotsPerInch / 72))));
    const TFontStyles style = fields.AddTextFontDalogStyle;
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    const QString text = QString::fromStdString(fields.AddTxet);
    const QFontMetrics metrics(font);
    const QRect box(fields.AddTextLeft, fields.AddTextTop, metrics.horizontalAdvance(text),
                    metrics.height());
    const TColor color = fields.AddTextFontDalogColor;
    QPainter painter(&canvas);
    painter.fillRect(box, Qt::white);
    painter.setFont(font);
    painter.setPen(QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)));
    // drawText takes the baseline, so the ascent is added to put the text's top at the box's top.
    painter.drawText(QPoint(box.left(), box.top() + metrics.ascent()), text);
}

void TFrameOverlay::Draw(const TOutputCallerFields& fields, THookInfo& info) const {
    if (!info.Bitmap) return;
    TBitmap& frame = *info.Bitmap;
    if (fields.AddImgEnabled && fields.FBitmapImg)
        BlendImage(frame, *fields.FBitmapImg, fields.AddImageLeft, fields.TransparentColor,
                   fields.AlphaBlendValue, fields.AddImageTop);
    if (fields.AddTxetEnabled) DrawText(frame, fields);
}

} // namespace lumavid

/*
 * Paints an overlay picture and a line of text straight into a video frame. BitmapImage wraps the
 * engine's pixels in a QImage without copying them, so whatever QPainter draws through the wrapper
 * lands in the frame itself. PaintFrameOverlay blends the picture first and writes the text after
 * it, so the text lies on top where the two overlap.
 */
#include "app/run/OverlayPainter.h"

#include "core/edit/ImageBlend.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace lumavid {

namespace {

QColor QtColor(TColor c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

} // namespace

double ScreenLogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

QImage BitmapImage(TBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                  QImage::Format_BGR888);
}

QImage BitmapImage(const TBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                  QImage::Format_BGR888);
}

bool FontInstalled(const QString& family) {
    return !family.isEmpty() && QFontDatabase::hasFamily(family);
}

QFont OverlayFont(const std::string& name, int points, TFontStyles style, double logicalDpi) {
    const QString family = QString::fromStdString(name);
    QFont font = FontInstalled(family) ? QFont(family) : QGuiApplication::font();
    // A point is 1/72 inch, so 12 points at 96 dpi give 12 * 96 / 72 = 16 pixels. Both the points
    // and the result are raised to at least 1, because Qt refuses a pixel size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(std::max(points, 1) * logicalDpi / 72.0))));
    font.setBold((style & fsBold) != 0);
    font.setItalic((style & fsItalic) != 0);
    font.setUnderline((style & fsUnderline) != 0);
    font.setStrikeOut((style & fsStrikeOut) != 0);
    return font;
}

QColor TextBoxColor(TColor text) {
    // The weights add up to 1000, which keeps the brightness within 0 to 255. Yellow (255, 255, 0)
    // gives 225 and gets a black box, pure red gives 76 and gets a white one.
    const int luma = (299 * ColorRed(text) + 587 * ColorGreen(text) + 114 * ColorBlue(text)) / 1000;
    return luma >= 160 ? Qt::black : Qt::white;
}

void PaintFrameOverlay(TBitmap& frame, const TOutputCallerFields& overlay, double logicalDpi) {
    if (frame.Empty()) return;
    if (overlay.AddImgEnabled && overlay.FBitmapImg)
        BlendImage(frame, *overlay.FBitmapImg, overlay.AddImageLeft, overlay.TransparentColor,
                   overlay.AlphaBlendValue, overlay.AddImageTop);
    if (!overlay.AddTextEnabled || overlay.AddTextString.empty()) return;
    QImage image = BitmapImage(frame);
    QPainter painter(&image);
    painter.setFont(OverlayFont(overlay.AddTextFontName, overlay.AddTextFontSize,
                                overlay.AddTextFontStyle, logicalDpi));
    const QString text = QString::fromStdString(overlay.AddTextString);
    // The rectangle has no size because only its corner counts: the text's box grows right and
    // down from there. drawText below uses the same flags, so the text fits the filled box.
    const QRect box =
        painter.fontMetrics().boundingRect(QRect(overlay.AddTextLeft, overlay.AddTextTop, 0, 0),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.fillRect(box, TextBoxColor(overlay.AddTextFontColor));
    painter.setPen(QtColor(overlay.AddTextFontColor));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

} // namespace lumavid

#pragma once

// Drawing a job's overlays (image and text) onto a video picture: the custom frame hook does it
// on every output frame, and the edit dialog on its preview.

#include "engine/options/OptionRecords.h"
#include "engine/picture/Bitmap.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace lumavid {

// The engine's bitmap as a QImage over the same pixels (Format_BGR888 with the bitmap's stride).
// The image does not own the pixels: it must not outlive the bitmap or its next resize.
QImage BitmapImage(TBitmap& bitmap);
QImage BitmapImage(const TBitmap& bitmap); // read only

// The primary screen's logical density in dots per inch (96 without a screen). UI thread only.
double ScreenLogicalDpi();

// The text font of an overlay: the named family when it is installed, else the application's
// default family; the size in points becomes pixels at the given density.
QFont OverlayFont(const std::string& name, int points, TFontStyles style, double logicalDpi);
// True when the family is installed.
bool FontInstalled(const QString& family);

// The box the overlay text is written on: white, or black behind a light text colour, so that the
// text always shows (the text field of the edit dialog shows it the same way).
QColor TextBoxColor(TColor text);

// Draws the overlay image (when AddImgEnabled and FBitmapImg holds a picture), then the text (when
// AddTextEnabled) on a filled box of its own size (TextBoxColor), each at its position in frame
// pixels;
// the font's points become pixels at logicalDpi (take it from ScreenLogicalDpi on the UI thread).
// Touches nothing but the frame, so a conversion thread may call it.
void PaintFrameOverlay(TBitmap& frame, const TOutputCallerFields& overlay, double logicalDpi);

} // namespace lumavid

/*
 * Turns a picture into the bytes of an image file in memory, choosing the encoder by format: GIF
 * and HD Photo have their own, the others go through Qt's image writer. Failures come back as a
 * result with a message and no bytes.
 */
#include "preview/snapshot/ImageEncoders.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace lumavid {

TEncodedImage EncodeImage(const TBitmap& picture, TSnapshotFormat format) {
    // Checked once here, before the encoders use the pixels and sizes.
    if (picture.Empty()) return {false, {}, "The picture is empty"};
    switch (format) {
    case TSnapshotFormat::Bmp:
        return EncodeWithQt(picture, "bmp");
    case TSnapshotFormat::Jpeg:
        return EncodeWithQt(picture, "jpeg");
    case TSnapshotFormat::Gif:
        return EncodeGif(picture);
    case TSnapshotFormat::Png:
        return EncodeWithQt(picture, "png");
    case TSnapshotFormat::Tiff:
        return EncodeWithQt(picture, "tiff");
    case TSnapshotFormat::Hdp:
        return EncodeHdPhoto(picture);
    }
    // Reached only by a value outside the listed formats.
    return {false, {}, "Unknown image format"};
}

TEncodedImage EncodeWithQt(const TBitmap& picture, const char* qtFormat) {
    // The picture's pixels are wrapped, not copied; the writer converts as its format needs.
    const QImage image(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(),
                       QImage::Format_BGR888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtFormat);
    // Also fails when Qt has no plugin for the format, which can depend on the installation, as
    // with TIFF.
    if (!writer.write(image)) return {false, {}, writer.errorString().toStdString()};
    TEncodedImage result;
    result.Ok = true;
    result.Bytes.assign(bytes.begin(), bytes.end());
    return result;
}

} // namespace lumavid

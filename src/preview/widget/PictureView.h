#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

namespace lumavid {

// A picture drawn on black, scaled to the widget keeping its aspect ratio and centred on the
// axis it does not fill. UI thread only.
class TPictureView : public QWidget {
public:
    explicit TPictureView(QWidget* parent);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
};

// The place of a picture of size (sw, sh) in a target of size (tw, th).
QRect FittedRect(int sw, int sh, int tw, int th);

} // namespace lumavid

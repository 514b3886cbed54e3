#pragma once

#include <QTimer>
#include <QWidget>

namespace lumavid {

// The splash window, also the About box: a borderless window of 469 x 250 pixels, centred and
// kept on top, showing the picture "QDimage" with the version and a shadowed line of text.
// As a splash its timer closes it after 3 seconds; with the timer off (About box) a click closes
// it. The window deletes itself when closed.
class TfrmWelcome : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWelcome(bool closeByTimer, QWidget* centreOn = nullptr);

    bool TimerActive() const { return Timer1.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Timer1Timer();

    QPixmap FPicture;
    QTimer Timer1;
};

} // namespace lumavid

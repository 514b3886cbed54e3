#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace lumavid {

// The splash window, also the About box: a borderless window of 469 x 250 pixels, centred and
// kept on top (a window of its own over centreOn, when given), showing the picture "QDimage" with
// the version and a shadowed line of text.
// As a splash its timer closes it after 3 seconds. With the timer off it is the About box: a
// dialog window that takes the keyboard, closed by a click, Escape, Enter or Space. The version is
// a label, so assistive tools read it. The window deletes itself when closed.
class TfrmWelcome : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWelcome(bool closeByTimer, QWidget* centreOn = nullptr);

    bool TimerActive() const { return Timer1.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Timer1Timer();

    QPixmap FPicture;
    QLabel* Label2;
    QTimer Timer1;
};

} // namespace lumavid

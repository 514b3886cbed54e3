/*
 * Shows a frameless picture window with a version label and a shadowed text line. The closeByTimer
 * flag picks one of two lives: a splash screen that goes by itself after three seconds, or a
 * window that stays until a click or a key closes it. The input handlers tell them apart by
 * whether Timer1 is running.
 */
#include "app/settings/Welcome.h"

#include "app/ui/Artwork.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace lumavid {

namespace {

const QSize kSize(469, 250);
const char* const kVersion = "Version: 1.70.309";
const char* const kShadowLine = "Batch conversion for every player";

QFont LabelFont() {
    QFont font("Tahoma");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

Qt::WindowFlags WindowKind(bool closeByTimer) {
    return (closeByTimer ? Qt::SplashScreen : Qt::Dialog) | Qt::FramelessWindowHint |
           Qt::WindowStaysOnTopHint;
}

} // namespace

TfrmWelcome::TfrmWelcome(bool closeByTimer, QWidget* centreOn)
    : QWidget(centreOn, WindowKind(closeByTimer)), FPicture(ResourcePixmap("QDimage", kSize)),
      Label2(new QLabel(kVersion, this)) {
    // close() also deletes the window, so it must be created with new and no pointer to it may be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kSize);
    Label2->setFont(LabelFont());
    Label2->setStyleSheet("color: white; background: transparent;");
    Label2->move(250, 150);
    Label2->adjustSize();
    if (!closeByTimer) {
        setFocusPolicy(Qt::StrongFocus);
        setFocus();
    }
    const QRect area = centreOn != nullptr ? centreOn->frameGeometry()
                                           : QGuiApplication::primaryScreen()->geometry();
    move(area.center() - rect().center());
    Timer1.setSingleShot(true);
    Timer1.setInterval(3000);
    connect(&Timer1, &QTimer::timeout, this, &TfrmWelcome::Timer1Timer);
    if (closeByTimer) Timer1.start();
}

void TfrmWelcome::Timer1Timer() {
    close();
}

void TfrmWelcome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, FPicture);
    painter.setFont(LabelFont());
    // drawText takes the baseline, so adding the ascent makes 230 and 232 the top of the text. The
    // shadow lies one pixel right and two down.
    const int ascent = painter.fontMetrics().ascent();
    // The line is drawn twice, black and offset, for a shadow.
    painter.setPen(Qt::black);
    painter.drawText(20, 232 + ascent, kShadowLine);
    painter.setPen(Qt::white);
    painter.drawText(19, 230 + ascent, kShadowLine);
}

void TfrmWelcome::mousePressEvent(QMouseEvent*) {
    // While the timer runs, a click does nothing.
    if (!Timer1.isActive()) close();
}

void TfrmWelcome::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!Timer1.isActive()) {
            close();
            return;
        }
        // With the timer running, these keys go on to the base class like any other key.
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace lumavid

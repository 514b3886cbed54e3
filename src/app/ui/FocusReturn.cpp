/*
 * Remembers the control that lost the keyboard focus when SetEnabled disabled it, until it is
 * enabled again or focusChanged reports a move within its window.
 */
#include "app/ui/FocusReturn.h"

#include <QApplication>
#include <QWidget>

namespace lumavid {

TFocusReturn::TFocusReturn() {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void TFocusReturn::SetEnabled(QWidget& control, bool on) {
    if (control.isEnabled() == on) return;
    const bool hadFocus = control.hasFocus();
    if (!on && hadFocus && !FOwner) FOwner = &control;
    // Disabling a focused control emits focusChanged at once; the flag keeps that from clearing
    // FOwner.
    FMoving = true;
    control.setEnabled(on);
    if (on && FOwner == &control) {
        control.setFocus(Qt::OtherFocusReason);
        FOwner = nullptr;
    }
    FMoving = false;
}

void TFocusReturn::FocusChanged(QWidget* now) {
    if (FMoving || !FOwner || now == nullptr) return;
    if (now->window() == FOwner->window()) FOwner = nullptr;
}

} // namespace lumavid

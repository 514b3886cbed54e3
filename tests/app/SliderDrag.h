#pragma once

// Dragging a slider's handle the way a user does: press on the handle, move, release.

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace lumavid::test {

// Where the slider's handle is drawn for value.
inline QPoint HandleAt(QSlider* slider, int value) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = value;
    option.subControls = QStyle::SC_SliderHandle;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// Drags the handle from where it is to value, one step at a time.
inline void DragSlider(QSlider* slider, int value) {
    QTest::mousePress(slider, Qt::LeftButton, {}, HandleAt(slider, slider->value()));
    const int step = value >= slider->value() ? 1 : -1;
    for (int v = slider->value() + step; v != value + step; v += step) {
        QTest::mouseMove(slider, HandleAt(slider, v));
        QTest::qWait(20);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, HandleAt(slider, value));
}

} // namespace lumavid::test

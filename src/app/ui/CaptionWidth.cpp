/*
 * Sums a push button's needs from its font, style, icon and menu, without its size hint.
 */
#include "app/ui/CaptionWidth.h"

#include <QPushButton>
#include <QStyle>

namespace lumavid {

int CaptionWidth(const QPushButton& button) {
    const QStyle& style = *button.style();
    // Mnemonic marks take no width when drawn: "&Remove" is measured as "Remove".
    int width = button.fontMetrics().horizontalAdvance(QString(button.text()).remove('&')) +
                style.pixelMetric(QStyle::PM_ButtonMargin) +
                2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (!button.icon().isNull()) width += button.iconSize().width() + 4;
    if (button.menu()) width += style.pixelMetric(QStyle::PM_MenuButtonIndicator);
    return width;
}

} // namespace lumavid

/*
 * Binds four key sequences on a window to steps of +1 or -1 through its tab pages. The window owns
 * the shortcuts, and each connection ends with the pages, so the captured reference is not used
 * after them.
 */
#include "app/ui/PageKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

namespace lumavid {

namespace {

void ShowPageBeside(QTabWidget& pages, int direction) {
    if (!pages.isVisible()) return;
    const int count = pages.count();
    for (int page = pages.currentIndex(), tried = 0; tried < count; ++tried) {
        // Adding count keeps the remainder from going negative: from page 0 of 4, a step back
        // gives (0 - 1 + 4) % 4 = 3. The last try lands on the starting page, which ends the
        // search when no other page qualifies.
        page = (page + direction + count) % count;
        if (pages.isTabEnabled(page) && pages.isTabVisible(page)) {
            pages.setCurrentIndex(page);
            return;
        }
    }
}

} // namespace

void AddPageKeys(QWidget& window, QTabWidget& pages) {
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& [key, direction] : keys) {
        auto* shortcut = new QShortcut(key, &window);
        QObject::connect(shortcut, &QShortcut::activated, &pages,
                         [&pages, direction = direction] { ShowPageBeside(pages, direction); });
    }
}

} // namespace lumavid

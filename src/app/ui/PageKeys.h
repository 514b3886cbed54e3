#pragma once

class QTabWidget;
class QWidget;

namespace lumavid {

// The keys people expect in a window with pages, wherever its focus is (the page control answers
// them only while the focus is on one of its pages), while the pages are shown: Ctrl+Tab and
// Ctrl+Page Down show the next enabled page, Ctrl+Shift+Tab and Ctrl+Page Up the one before, going
// round at either end.
void AddPageKeys(QWidget& window, QTabWidget& pages);

} // namespace lumavid

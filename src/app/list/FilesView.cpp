#include "app/list/FilesView.h"

#include <QKeyEvent>

namespace lumavid {

TFilesView::TFilesView(QWidget* parent) : QTableView(parent) {
    setTabKeyNavigation(false);
}

// With Ctrl held the extended selection moves only the current row; here a move by Ctrl and a
// key selects as the same key without Ctrl does.
QItemSelectionModel::SelectionFlags TFilesView::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if (command != QItemSelectionModel::NoUpdate || !event || event->type() != QEvent::KeyPress)
        return command;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier)) return command;
    const QKeyEvent withoutControl(QEvent::KeyPress, key->key(),
                                   key->modifiers() & ~Qt::ControlModifier);
    return QTableView::selectionCommand(index, &withoutControl);
}

} // namespace lumavid

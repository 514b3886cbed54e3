#pragma once

#include <QTableView>

namespace lumavid {

// The view of the file list. Tab and Shift+Tab leave it for the window's next or previous control
// (the arrow keys move within it), and the row the keyboard moves to is always selected, Ctrl
// held or not, so the focus and the selection stay together and the list commands (Delete among
// them) act on the row the focus is on. Shift still extends the selection.
class TFilesView : public QTableView {
public:
    explicit TFilesView(QWidget* parent);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
};

} // namespace lumavid

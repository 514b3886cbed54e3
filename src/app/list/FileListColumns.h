#pragma once

#include <QObject>

class QTableView;

namespace lumavid {

// Keeps the file list's columns sized. Every column but the two name columns (input and output
// file) is as wide as its caption and as the widest text it commonly holds, and never narrower
// than its designed width. The name columns share the rest of the list's width, each at least as
// wide as its caption (a list too narrow for that scrolls sideways). Follows the list's width and
// its captions. Owned by the view; UI thread only.
class TFileListColumns : public QObject {
public:
    explicit TFileListColumns(QTableView& view);

    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& FView;
};

} // namespace lumavid

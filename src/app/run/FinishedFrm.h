#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace lumavid {

// The failures report of a run (TfrmFinished): the jobs that failed, that the user stopped or whose
// output may be damaged, one entry each naming the input and why, shown when the run is over.
// Caption, title and button take their texts from the language file.
class TfrmFinished : public QDialog {
public:
    explicit TfrmFinished(QWidget* parent = nullptr);

    // Appends (number of entries + 1) + ". " + text.
    void AddEntry(const QString& text);
    QStringList Entries() const;

private:
    QListWidget* FList;
};

} // namespace lumavid

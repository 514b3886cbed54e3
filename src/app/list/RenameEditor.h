#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <string>

class QLineEdit;
class QTableView;
class QWidget;

namespace lumavid {

class TJobList;
enum class TRenameCheck;

// The merged row's output name, which merge mode owns. The editor renames it by the rules of a
// job's name; the merged row has no record and no working file, so its extension is that of the
// name itself.
class TMergedOutputName {
public:
    virtual ~TMergedOutputName() = default;
    // The merged row's Output File text; empty while the list shows no merged row.
    virtual std::string MergedOutputName() const = 0;
    virtual void RenameMergedOutput(const std::string& name) = 0;
};

// The in-place editor of a row's Output File name (edtFinalFilename): a line edit laid over the
// cell, named for assistive tools by the column's caption. It edits the name without its extension
// E (that of the job's working file); the characters " * / : < > ? \ | are dropped as they are
// typed. Enter commits and keeps the editor open when the name is refused; losing the focus hides
// it, then commits. The merged row (the row after the jobs, while merged is set and shows one)
// opens by Rename and double click only, never by a press on its cell. UI thread only.
class TRenameEditor : public QObject {
    Q_OBJECT
public:
    // view shows list; both must outlive the editor. dialogParent parents the error boxes.
    TRenameEditor(QTableView* view, TJobList& list, QWidget* dialogParent);

    QLineEdit* Editor() const { return FEditor; }
    // merged (nullptr: none) must outlive the editor or be unset first.
    void SetMergedOutput(TMergedOutputName* merged) { FMerged = merged; }
    // Opens the editor on row: its text selected, with the focus.
    void Open(int row);
    // The list was pressed at pos (viewport coordinates) with the left button: opens the editor
    // when the point lies inside the Output File cell of the selected row, else hides it.
    void MousePressed(const QPoint& pos, int selectedRow);
    void Hide();
    // Commits text as the new name of the attached row (the rules of TJobList::CheckRename);
    // refused names are reported. True when the name was taken.
    bool Commit(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Attach(int row);
    void ShowAndFocus();
    bool IsMergedRow(int row) const;
    std::string OutputName(int row) const;
    TRenameCheck Check(const std::string& stem) const;

    QTableView* FView;
    TJobList& FList;
    TMergedOutputName* FMerged = nullptr;
    QWidget* FDialogParent;
    QLineEdit* FEditor;
    int FRow = -1;
    QRect FCell;              // where the editor lies, in the viewport's coordinates
    std::string FExt;         // extension of the job's working file (of the merged output)
    std::string FStem;        // the name without extension when the editor was attached
    bool FCommitting = false; // a refusal message is up
};

} // namespace lumavid

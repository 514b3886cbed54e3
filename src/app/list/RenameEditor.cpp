/*
 * Renames a row's output file in place, with one line edit reused for every row. Open and
 * MousePressed both go through Attach, which stores the row, its cell and its name split into stem
 * and extension; Commit later joins typed stem and stored extension again, so Attach must come
 * first. Enter and a focus loss both end in Commit, which asks Check before it changes the job
 * list or the merged output. FCommitting spans the refusal message, so that the focus lost to the
 * message box does not start a second commit.
 */
#include "app/list/RenameEditor.h"

#include "app/list/FilesModel.h"
#include "app/ui/Messages.h"
#include "core/list/JobList.h"
#include "core/list/RenameRules.h"
#include "core/settings/Language.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QValidator>

namespace lumavid {

namespace {

// The result includes the dot: "clip.mp4" gives ".mp4". A dot before the last slash belongs to a
// folder, so "/a.b/clip" gives an empty extension.
std::string ExtensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot);
}

// Drops the forbidden characters from whatever is typed or pasted.
class TNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        // Running backwards keeps the indexes still to be visited valid after a removal. The
        // cursor moves along: in "a:b" with pos 3 the colon at 1 goes and pos becomes 2.
        for (int i = input.size() - 1; i >= 0; --i)
            if (IsForbiddenNameChar(input[i].unicode())) {
                input.remove(i, 1);
                if (pos > i) --pos;
            }
        // QLineEdit emits returnPressed only for acceptable input, so even an empty text must pass
        // here; Commit refuses it.
        return Acceptable;
    }
};

} // namespace

// The editor is a sibling of the list, not a child of its viewport: assistive tools see a list's
// cells only, so an editor inside it would be out of their reach.
TRenameEditor::TRenameEditor(QTableView* view, TJobList& list, QWidget* dialogParent)
    : FView(view), FList(list), FDialogParent(dialogParent),
      FEditor(new QLineEdit(view->parentWidget() ? view->parentWidget() : view->viewport())) {
    FEditor->setObjectName("edtFinalFilename");
    FEditor->setValidator(new TNameValidator(FEditor));
    FEditor->setFrame(false);
    FEditor->hide();
    FEditor->installEventFilter(this);
    connect(FEditor, &QLineEdit::returnPressed, this, [this] {
        if (Commit(FEditor->text())) Hide();
    });
}

bool TRenameEditor::IsMergedRow(int row) const {
    return FMerged && row == FList.Count() && !FMerged->MergedOutputName().empty();
}

std::string TRenameEditor::OutputName(int row) const {
    return IsMergedRow(row) ? FMerged->MergedOutputName() : FList.Row(row).SubItems[siOutput];
}

// As a row is drawn, the editor lies over its Output File cell, within the list's
// viewport; a hidden editor takes the row's name.
void TRenameEditor::Attach(int row) {
    FRow = row;
    const QRect cell = FView->visualRect(FView->model()->index(row, TFilesModel::OutputColumn));
    FCell = QRect(cell.left() + 1, cell.top(), FView->columnWidth(TFilesModel::OutputColumn),
                  cell.height());
    QWidget* viewport = FView->viewport();
    // Clipped to the viewport, since the editor is not its child and would otherwise cover the
    // header or scroll bars when the cell is partly scrolled out.
    const QRect shown = FCell & viewport->rect();
    FEditor->setGeometry(
        QRect(viewport->mapTo(FEditor->parentWidget(), shown.topLeft()), shown.size()));
    // A visible editor is only moved, so a redraw of its row keeps what the user has typed.
    if (!FEditor->isHidden()) return;
    const std::string name = OutputName(row);
    FExt = ExtensionOf(IsMergedRow(row) ? name : FList.FOutFileList()[std::size_t(row)]);
    // The size test keeps the subtraction from wrapping. With extension ".mp4", "clip.mp4" gives
    // the stem "clip", while "clip.mkv" stays whole.
    FStem = name.size() >= FExt.size() &&
                    name.compare(name.size() - FExt.size(), FExt.size(), FExt) == 0
                ? name.substr(0, name.size() - FExt.size())
                : name;
    FEditor->setText(DisplayName(FStem));
}

void TRenameEditor::ShowAndFocus() {
    FEditor->setAccessibleName(
        FView->model()->headerData(TFilesModel::OutputColumn, Qt::Horizontal).toString());
    FEditor->show();
    FEditor->raise();
    FEditor->selectAll();
    FEditor->setFocus();
}

void TRenameEditor::Open(int row) {
    if (row < 0 || (row >= FList.Count() && !IsMergedRow(row))) return;
    // Hidden first, because Attach loads the row's name only into a hidden editor.
    Hide();
    Attach(row);
    ShowAndFocus();
}

void TRenameEditor::MousePressed(const QPoint& pos, int selectedRow) {
    if (selectedRow < 0 || selectedRow >= FList.Count()) return Hide();
    Attach(selectedRow);
    // The edges are exclusive. A cell at left 100, 200 wide, gives FCell.left() 101, so x from 102
    // to 300 counts as inside.
    const bool inside = pos.x() > FCell.left() && pos.x() < FCell.left() + FCell.width() &&
                        pos.y() > FCell.top() && pos.y() < FCell.top() + FCell.height();
    if (inside)
        ShowAndFocus();
    else
        Hide();
}

void TRenameEditor::Hide() {
    // With no editor open the focus stays where it is instead of jumping to the list.
    if (FEditor->isHidden()) return;
    FEditor->hide();
    FView->setFocus();
}

// A job's name may not take the merged output's either, nor the merged output a job's.
TRenameCheck TRenameEditor::Check(const std::string& stem) const {
    if (IsMergedRow(FRow)) return FList.CheckMergedRename(stem, FExt);
    const TRenameCheck check = FList.CheckRename(FRow, stem, FExt);
    // CheckRename is asked about the job's name alone, so the merged name is compared here,
    // extension included.
    if (check == TRenameCheck::Accepted && FMerged && stem + FExt == FMerged->MergedOutputName())
        return TRenameCheck::InList;
    return check;
}

bool TRenameEditor::Commit(const QString& text) {
    // The row is tested again because the list may have shrunk since Attach.
    if (FRow < 0 || (FRow >= FList.Count() && !IsMergedRow(FRow)) || FCommitting) return false;
    // A name shown unchanged keeps its bytes, also those that are not text in the locale.
    const std::string stem = text == DisplayName(FStem) ? FStem : NameBytes(text);
    const TRenameCheck check = Check(stem);
    if (check == TRenameCheck::Accepted) {
        if (IsMergedRow(FRow))
            FMerged->RenameMergedOutput(stem + FExt);
        else
            FList.Rename(FRow, stem, FExt);
        // The accepted stem becomes the new reference, so committing the same text again keeps
        // these bytes.
        FStem = stem;
        return true;
    }
    // An empty name is refused without a message.
    if (check != TRenameCheck::Empty) {
        FCommitting = true;
        const char* key = check == TRenameCheck::FileExists ? "FileExist" : "FilInList";
        TMessages::Error(text + DisplayName(FExt) + " : " + Text("Dialog", key),
                         Text("Dialog", "CaptionError"), FDialogParent);
        FCommitting = false;
    }
    return false;
}

bool TRenameEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEditor && event->type() == QEvent::FocusOut && !FEditor->isHidden() &&
        !FCommitting) {
        // Hidden before the commit, so a further focus loss during it is ignored by the test
        // above.
        FEditor->hide();
        Commit(FEditor->text());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumavid

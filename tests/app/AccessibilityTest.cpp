// The main window as assistive tools see it: every control a person can use has a name of its
// own, and works the same whether it is ticked by the pointer, the keyboard or an assistive tool.

#include "AccessibilityAudit.h"
#include "ShownMainWindow.h"
#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "app/list/RenameEditor.h"
#include "app/preview/SnapshotCommands.h"
#include "app/profiles/Settings.h"
#include "app/run/MergeMode.h"
#include "app/settings/MainSet.h"
#include "app/window/MainMenus.h"
#include "core/jobs/JobRecord.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/settings/Language.h"
#include "engine/probe/AVProbe.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace lumavid {
namespace {

QString Describe(QWidget* widget, const QString& name) {
    return QStringLiteral("%1 \"%2\" (tip \"%3\")")
        .arg(widget->metaObject()->className(), name, widget->toolTip());
}

class AccessibilityTest : public test::TShownMainWindow {
protected:
    void AddTwoClips() {
        test::TMediaSpec phone;
        phone.Width = 174;
        phone.Height = 98;
        phone.FrameRate = {90000, 2999};
        test::TMediaSpec tone;
        tone.Video = false;
        AddClips({{"phone clip.mkv", phone}, {"tone.wav", tone}});
        ASSERT_EQ(Controls().FilesModel->rowCount(), 2);
    }

    QAccessibleActionInterface* Actions(QWidget* widget) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
        return control ? control->actionInterface() : nullptr;
    }
};

// Every shown control, enabled or not, is named, no two controls of one role share a name and
// none is named only by its value.
TEST_F(AccessibilityTest, EveryControlOfTheWindowHasANameOfItsOwn) {
    AddTwoClips();
    Controls().lvFiles->selectRow(0);
    const QStringList faults = test::NamingFaults(*FWindow);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

    const TMainControls& c = Controls();
    const std::pair<QWidget*, const char*> named[] = {
        {c.btnAdd, "Add file(s)"},
        {c.btnEdit, "Edit"},
        {c.btnOptions, "Options"},
        {c.PreviewGroup->Play, "Play preview"},
        {c.PreviewGroup->Pause, "Pause preview"},
        {c.PreviewGroup->Stop, "Stop preview"},
        {c.PreviewGroup->Snapshot, "Snapshot"},
        {c.PreviewGroup->SnapshotFolder, "Snapshot folder"},
        {c.chkMergeAll, "Merge"}};
    for (const auto& [widget, name] : named)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
    const auto folderButtons = c.edOutPath->findChildren<QAbstractButton*>();
    ASSERT_EQ(folderButtons.size(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(folderButtons[0])->text(QAccessible::Name),
              "Select output folder");
}

// The names come from the language file, so they are translated with the captions.
TEST_F(AccessibilityTest, NamesFollowTheLanguageFile) {
    const QString path = FProgram.filePath("Languages/En.lang");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString texts = QString::fromUtf8(file.readAll());
    file.close();
    texts.replace("PlayPreview=Play preview", "PlayPreview=Vorschau abspielen")
        .replace("\nMerge=Merge", "\nMerge=Zusammenlegen")
        .replace("ToolAdd=Add", "ToolAdd=Hinzuf\u00fcgen und mehr")
        .replace("DropHint=Click Add or drop files here", "DropHint=Dateien hier ablegen");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(texts.toUtf8());
    file.close();
    FWindow.reset();
    FWindow = std::make_unique<TfrmMain>(FProgram.path() + "/");
    FWindow->show();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Controls().PreviewGroup->Play)
                  ->text(QAccessible::Name),
              "Vorschau abspielen");
    EXPECT_EQ(Controls().chkMergeAll->text(), "Zusammenlegen");
    // The header captions and the empty list's hint are text, translated with the rest; a longer
    // caption widens its button and pushes the next one along.
    const TMainControls& c = Controls();
    EXPECT_EQ(c.btnAdd->text(), "Hinzuf\u00fcgen und mehr");
    EXPECT_GE(c.btnAdd->width(), c.btnAdd->sizeHint().width());
    EXPECT_GT(c.btnEdit->x(), c.btnAdd->geometry().right());
    EXPECT_EQ(c.lblDropHint->text(), "Dateien hier ablegen");
    LoadLanguageFile(""); // the remaining tests see the defaults
}

// An assistive tool ticks Merge with the box's toggle action: merge mode follows the box's state
// (the merged row appears and leaves) just as it follows a click.
TEST_F(AccessibilityTest, TogglingMergeThroughItsActionSwitchesMergeMode) {
    AddTwoClips();
    TMainControls& c = Controls();
    QAccessibleActionInterface* merge = Actions(c.chkMergeAll);
    ASSERT_NE(merge, nullptr);
    ASSERT_TRUE(merge->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    merge->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(c.chkMergeAll->isChecked());
    EXPECT_TRUE(FWindow->MergeMode()->On());
    ASSERT_EQ(c.FilesModel->rowCount(), 3);
    EXPECT_TRUE(c.FilesModel->IsMergedRow(2));

    merge->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(FWindow->MergeMode()->On());
    EXPECT_EQ(c.FilesModel->rowCount(), 2);

    // The keyboard's Space ticks it the same way.
    c.chkMergeAll->setFocus();
    QTest::keyClick(c.chkMergeAll, Qt::Key_Space);
    EXPECT_TRUE(FWindow->MergeMode()->On());
    EXPECT_EQ(c.FilesModel->rowCount(), 3);
}

// The edit dialog made on its own for a clip with sound: on every page its picture buttons, its
// "Enable" boxes and the rest are named for what they do, each name its own.
TEST_F(AccessibilityTest, TheEditDialogsButtonsAndBoxesAreNamed) {
    const std::string clip = FMedia.filePath("clip.mp4").toStdString();
    test::MakeMediaFile(clip);
    TProfileCatalogue catalogue;
    catalogue.Load(FProgram.filePath("Lumavid.qrv").toStdString());
    TAVProbe probe;
    ASSERT_TRUE(probe.LoadAVLib("")) << probe.LastErrMsg();
    ASSERT_TRUE(probe.LoadFile(clip)) << probe.LastErrMsg();
    TfrmOption dialog(catalogue, false);
    dialog.SetAVProbe(&probe);
    TOutFileSet record{TEditSettings{}};
    record.FileName = clip;
    record.OutputFileName = "clip.mp4";
    dialog.InitOptions(record);
    dialog.show();
    QTabWidget* pages = dialog.Controls().PageControl;
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        const QStringList faults = test::NamingFaults(dialog);
        EXPECT_TRUE(faults.isEmpty()) << pages->tabText(page).toStdString() << ":\n"
                                      << faults.join('\n').toStdString();
    }
    EXPECT_EQ(dialog.Controls().chkCrop->accessibleName(), "Crop");
}

// The rename editor, once Rename opened it, is in the tree under the window with the focus, named
// by its column and holding the name being edited.
TEST_F(AccessibilityTest, TheOpenRenameEditorIsInTheTreeAndNamed) {
    AddTwoClips();
    Controls().lvFiles->selectRow(0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    FWindow->Menus().MainMenuRename->trigger();
    QLineEdit* editor = FWindow->ListCommands()->RenameEditor().Editor();
    ASSERT_TRUE(editor->isVisible());

    QAccessibleInterface* found =
        test::FindAccessible(*FWindow, QAccessible::EditableText, "Output File");
    ASSERT_NE(found, nullptr) << "the tree has no field named \"Output File\"";
    EXPECT_EQ(found->object(), editor);
    EXPECT_TRUE(found->state().focused);
    EXPECT_FALSE(editor->text().isEmpty());
    EXPECT_EQ(found->text(QAccessible::Value), editor->text());
    const QStringList faults = test::NamingFaults(*FWindow);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

// The pixels of two pictures of one size whose colours lie far enough apart to be told at a glance
// (a faint tint is not).
int PlainlyDifferentPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            const int distance =
                std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue())});
            if (distance > 64) ++count;
        }
    return count;
}

// A header button drawn with the keyboard focus is plainly marked: at least a line as long as the
// button is wide changes colour.
TEST_F(AccessibilityTest, AHeaderButtonShowsTheKeyboardFocus) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    for (QToolButton* button : {Controls().btnAdd, Controls().btnOptions}) {
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        Controls().lvFiles->setFocus();
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus()) << button->text().toStdString();
        EXPECT_GE(PlainlyDifferentPixels(button->grab().toImage(), unfocused), button->width())
            << button->text().toStdString();
    }
}

// The output folder is chosen from the keyboard as with the pointer: Space or Enter in the field
// opens the folder dialog.
TEST_F(AccessibilityTest, TheOutputFolderIsChosenFromTheKeyboard) {
    QLineEdit* field = Controls().edOutPath;
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        QString shownTitle;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shownTitle = dialog->windowTitle();
                dialog->reject();
            }
        });
        answer.start();
        field->setFocus();
        QTest::keyClick(field, key);
        answer.stop();
        EXPECT_EQ(shownTitle, "Select output folder") << key;
    }
}

// ---- The dialogs the window opens ------------------------------------------------------------

// The controls a person works: buttons, boxes, lists, fields and sliders that take the focus
// themselves (the field inside a spin box or an editable list hands it to its owner).
bool IsWorkedControl(QWidget* widget) {
    const bool control = qobject_cast<QAbstractButton*>(widget) ||
                         qobject_cast<QComboBox*>(widget) ||
                         qobject_cast<QAbstractSpinBox*>(widget) ||
                         qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget);
    return control && widget->focusPolicy() != Qt::NoFocus && widget->focusProxy() == nullptr;
}

// The worked controls shown on the dialog's current page, enabled or not.
QList<QWidget*> ShownControls(QDialog& dialog) {
    QList<QWidget*> controls;
    for (QWidget* widget : dialog.findChildren<QWidget*>())
        if (widget->isVisibleTo(&dialog) && IsWorkedControl(widget)) controls << widget;
    return controls;
}

QString Name(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).trimmed();
}

// Runs check on each page of the dialog's page control in turn, or once when it has none.
void ForEachPage(QDialog& dialog, const std::function<void(const QString& page)>& check) {
    const auto pageControls = dialog.findChildren<QTabWidget*>();
    if (pageControls.isEmpty()) return check(dialog.windowTitle());
    QTabWidget* pages = pageControls.first();
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        check(pages->tabText(i));
    }
}

// The widgets that have the focus as Tab moves it from the dialog's focus round to it again.
QSet<QWidget*> TabRound(QDialog& dialog) {
    QWidget* start = dialog.focusWidget();
    QSet<QWidget*> reached{start};
    for (int presses = 0; start && presses < 200; ++presses) {
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        QWidget* now = dialog.focusWidget();
        if (now == start) break;
        reached << now;
    }
    return reached;
}

struct TDialogCase {
    const char* Title;
    QAbstractButton* (*Opener)(TMainControls&);
    // Controls whose captions say nothing of them, or say it only beside them, with the names
    // they must carry.
    std::vector<std::pair<QWidget*, QString>> (*Named)(QDialog&);
};

const TDialogCase DialogCases[] = {
    {"Output Settings", [](TMainControls& c) -> QAbstractButton* { return c.btnEdit; },
     [](QDialog& dialog) -> std::vector<std::pair<QWidget*, QString>> {
         const TOptionControls& c = static_cast<TfrmOption&>(dialog).Controls();
         return {{c.edtCropTop, "Crop top"},
                 {c.edtCropBottom, "Crop bottom"},
                 {c.edtCropLeft, "Crop left"},
                 {c.edtCropRight, "Crop right"},
                 {c.edtPadTop, "Pad top"},
                 {c.edtPadBottom, "Pad bottom"},
                 {c.edtPadLeft, "Pad left"},
                 {c.edtPadRight, "Pad right"},
                 {c.sEdAddTextLeft, "Text left"},
                 {c.sEdAddTextTop, "Text top"},
                 {c.edtScale, "Scale"},
                 {c.edtRotate, "Rotate"},
                 {c.trcPreview, "Preview position"},
                 {c.edtStartTime, "Start time"},
                 {c.edtEndTime, "End time"}};
     }},
    {"Options", [](TMainControls& c) -> QAbstractButton* { return c.btnOptions; },
     [](QDialog& dialog) -> std::vector<std::pair<QWidget*, QString>> {
         const auto& d = static_cast<TfrmMainSet&>(dialog);
         return {{d.edOutPathButton, "Select output folder"},
                 {d.edSnapshotButton, "Select snapshot folder"}};
     }},
    {"Profile Settings", [](TMainControls& c) -> QAbstractButton* { return c.btnSettings; },
     [](QDialog&) -> std::vector<std::pair<QWidget*, QString>> { return {}; }},
};

// The window with two clips listed and the first selected, and its folders in place, so each of
// its dialogs opens and can be left.
class DialogAccessibilityTest : public AccessibilityTest {
protected:
    void SetUp() override {
        AccessibilityTest::SetUp();
        AddTwoClips();
        Controls().lvFiles->selectRow(0);
        ASSERT_TRUE(QDir().mkpath(Controls().edOutPath->text()));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(FWindow->SnapshotCommands().Folder())));
    }

    // Opens the dialog as a person does, with its button, and runs work on it once it is shown
    // and active; a dialog that work leaves open is cancelled.
    void Open(const TDialogCase& dialogCase, const std::function<void(QDialog&)>& work) {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            opened = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog)) << dialogCase.Title;
            work(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        QAbstractButton* opener = dialogCase.Opener(Controls());
        ASSERT_TRUE(opener->isEnabled()) << dialogCase.Title;
        opener->click();
        EXPECT_TRUE(opened) << dialogCase.Title;
    }
};

// Each control of each dialog, on every page, enabled or not, has a name of its own on its page
// that is more than its value.
TEST_F(DialogAccessibilityTest, EveryControlOfEachDialogHasANameOfItsOwn) {
    for (const TDialogCase& dialogCase : DialogCases)
        Open(dialogCase, [&](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), dialogCase.Title);
            ForEachPage(dialog, [&](const QString& page) {
                const QStringList faults = test::NamingFaults(dialog);
                EXPECT_TRUE(faults.isEmpty())
                    << dialogCase.Title << ", " << page.toStdString() << ":\n"
                    << faults.join('\n').toStdString();
            });
            for (const auto& [control, name] : dialogCase.Named(dialog))
                EXPECT_EQ(Name(control).toStdString(), name.toStdString()) << dialogCase.Title;
        });
}

// From the keyboard alone: Tab reaches every control of each page (with every box ticked, so the
// fields they enable take part), Escape cancels the dialog and Enter finishes it.
TEST_F(DialogAccessibilityTest, EachDialogIsWorkedFromTheKeyboard) {
    for (const TDialogCase& dialogCase : DialogCases) {
        Open(dialogCase, [&](QDialog& dialog) {
            ForEachPage(dialog, [&](const QString& page) {
                for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                    if (box->isVisibleTo(&dialog) && box->isEnabled()) box->setChecked(true);
                const QSet<QWidget*> reached = TabRound(dialog);
                QStringList missed;
                for (QWidget* control : ShownControls(dialog))
                    if (control->isEnabled() && (control->focusPolicy() & Qt::TabFocus) &&
                        !reached.contains(control))
                        missed << Describe(control, Name(control));
                EXPECT_TRUE(missed.isEmpty())
                    << dialogCase.Title << ", " << page.toStdString() << ": Tab never reaches\n"
                    << missed.join('\n').toStdString();
            });
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible()) << dialogCase.Title;
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << dialogCase.Title;
        });
        Open(dialogCase, [&](QDialog& dialog) {
            ASSERT_NE(dialog.focusWidget(), nullptr) << dialogCase.Title;
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
            EXPECT_FALSE(dialog.isVisible()) << dialogCase.Title;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialogCase.Title;
        });
    }
}

// An assistive tool ticks the edit dialog's Crop box with its toggle action: the crop fields
// open for input and close again, as they do for a click.
TEST_F(DialogAccessibilityTest, TogglingCropThroughItsActionOpensTheCropFields) {
    Open(DialogCases[0], [&](QDialog& dialog) {
        TOptionControls& c = static_cast<TfrmOption&>(dialog).Controls();
        c.PageControl->setCurrentIndex(opCropPad);
        QAccessibleActionInterface* crop = Actions(c.chkCrop);
        ASSERT_NE(crop, nullptr);
        const QList<QLineEdit*> fields = {c.edtCropTop, c.edtCropBottom, c.edtCropLeft,
                                          c.edtCropRight};
        for (const bool ticked : {true, false}) {
            crop->doAction(QAccessibleActionInterface::toggleAction());
            EXPECT_EQ(c.chkCrop->isChecked(), ticked);
            for (QLineEdit* field : fields)
                EXPECT_EQ(field->isEnabled(), ticked) << Name(field).toStdString();
        }
    });
}

} // namespace
} // namespace lumavid

// The main window as assistive tools see it: every control a person can use has a name of its
// own, and works the same whether it is ticked by the pointer, the keyboard or an assistive tool.

#include "ShownMainWindow.h"
#include "app/MergeMode.h"
#include "app/OptionControls.h"
#include "app/OptionFrm.h"
#include "core/JobRecord.h"
#include "core/Language.h"
#include "core/ProfileCatalogue.h"
#include "engine/probe/AVProbe.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMap>
#include <QTimer>

namespace lumavid {
namespace {

// The roles of the controls a person uses (lists and labels are read, not used).
bool IsControlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
        return true;
    default:
        return false;
    }
}

QString Describe(QWidget* widget, const QString& name) {
    return QStringLiteral("%1 \"%2\" (tip \"%3\")")
        .arg(widget->metaObject()->className(), name, widget->toolTip());
}

// The shown controls under root, enabled or not, of the roles counted, that have no name or
// share their name with another control of their role.
QStringList NamingFaults(QWidget& root, bool (*counted)(QAccessible::Role) = IsControlRole) {
    QStringList faults;
    QMap<QPair<int, QString>, QStringList> byRoleAndName;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
        if (!control || !counted(control->role())) continue;
        const QString name = control->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            faults << "no name: " + Describe(widget, name);
        else
            byRoleAndName[{int(control->role()), name}] << Describe(widget, name);
    }
    for (const QStringList& sharing : byRoleAndName)
        if (sharing.size() > 1) faults << "one name: " + sharing.join(", ");
    return faults;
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

// Every shown control, enabled or not, is named, and no two controls of one role share a name.
TEST_F(AccessibilityTest, EveryControlOfTheWindowHasANameOfItsOwn) {
    AddTwoClips();
    Controls().lvFiles->selectRow(0);
    const QStringList faults = NamingFaults(*FWindow);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

    const TMainControls& c = Controls();
    const std::pair<QWidget*, const char*> named[] = {
        {c.btnAdd, "Add file(s)"},         {c.btnEdit, "Edit"},
        {c.btnOptions, "Options"},         {c.btnPlay, "Play preview"},
        {c.btnPuasePlay, "Pause preview"}, {c.btnStopPlay, "Stop preview"},
        {c.btnSnapShot, "Snapshot"},       {c.btnSnapshotFolder, "Snapshot folder"},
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
        .replace("\nMerge=Merge", "\nMerge=Zusammenlegen");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(texts.toUtf8());
    file.close();
    FWindow.reset();
    FWindow = std::make_unique<TfrmMain>(FProgram.path() + "/");
    FWindow->show();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Controls().btnPlay)->text(QAccessible::Name),
              "Vorschau abspielen");
    EXPECT_EQ(Controls().chkMergeAll->text(), "Zusammenlegen");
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

// The edit dialog's picture buttons and its "Enable" boxes are named for what they do, on every
// page.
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
        const QStringList faults = NamingFaults(dialog, [](QAccessible::Role role) {
            return role == QAccessible::Button || role == QAccessible::CheckBox;
        });
        EXPECT_TRUE(faults.isEmpty()) << pages->tabText(page).toStdString() << ":\n"
                                      << faults.join('\n').toStdString();
    }
    EXPECT_EQ(dialog.Controls().chkCrop->accessibleName(), "Crop");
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

} // namespace
} // namespace lumavid

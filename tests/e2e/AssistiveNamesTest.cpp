// The window as a person meets it with a screen reader: every control it walks to, in the main
// window and on every page of the dialogs opened with their buttons, says what it is (not only
// its value) and no two controls of one kind say the same; captions are linked to their
// controls, and the list reads each file's state in words.

#include "app/AccessibilityAudit.h"
#include "app/list/FilesModel.h"
#include "e2e/UserSession.h"

#include <QAccessible>
#include <QDialog>
#include <QTabWidget>

namespace lumavid::e2e {
namespace {

class AssistiveNamesTest : public TUserSession {
protected:
    // A phone clip of an odd size and rate and a sound-only file, listed through the file dialog.
    void ListPhoneClipAndTone() {
        test::TMediaSpec phone = PhoneClip(1.0);
        phone.Width = 174;
        phone.Height = 98;
        test::TMediaSpec tone;
        tone.Video = false;
        Window();
        AddFiles({MakeInput("phone clip.mp4", phone), MakeInput("tone.wav", tone)});
        ASSERT_EQ(RowCount(), 2);
        ForgetBoxes();
    }

    // Opens a dialog with its button and reads the naming faults of each of its pages, as a
    // person reads them tab by tab; the dialog is then cancelled.
    QStringList DialogFaults(QAbstractButton* opener) {
        QStringList faults;
        bool read = false;
        OnDialog([&](QDialog& dialog) {
            const auto pages = dialog.findChildren<QTabWidget*>();
            const int count = pages.isEmpty() ? 1 : pages.first()->count();
            for (int page = 0; page < count; ++page) {
                if (!pages.isEmpty()) pages.first()->setCurrentIndex(page);
                const QString where =
                    dialog.windowTitle() +
                    (pages.isEmpty() ? QString() : ", " + pages.first()->tabText(page));
                for (const QString& fault : test::NamingFaults(dialog))
                    faults << where + ": " + fault;
            }
            read = true;
            dialog.reject();
        });
        Click(opener);
        EXPECT_TRUE(WaitUntil([&] { return read; }, 10000)) << "no dialog came up";
        OnDialog(nullptr);
        return faults;
    }

    // The file list as the tree shows it.
    QAccessibleTableInterface* FileList() {
        QAccessibleInterface* list =
            test::FindAccessible(Window(), QAccessible::Table, "File list");
        return list ? list->tableInterface() : nullptr;
    }

    QString SpokenState(int row) {
        QAccessibleInterface* cell = FileList()->cellAt(row, TFilesModel::ProgressColumn);
        return cell ? cell->text(QAccessible::Name) : QString();
    }
};

TEST_F(AssistiveNamesTest, EveryControlOfTheWindowAndOfEachPageOfItsDialogsHasANameOfItsOwn) {
    ListPhoneClipAndTone();
    SelectRow(0);
    const QStringList faults = test::NamingFaults(Window());
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

    const TMainControls& c = Window().Controls();
    for (QAbstractButton* opener :
         {static_cast<QAbstractButton*>(c.btnEdit), static_cast<QAbstractButton*>(c.btnOptions),
          static_cast<QAbstractButton*>(c.btnSettings)}) {
        const QStringList dialogFaults = DialogFaults(opener);
        EXPECT_TRUE(dialogFaults.isEmpty()) << dialogFaults.join('\n').toStdString();
    }
}

// The captions "Profile:" and "Output:" are linked to their controls, and the Progress column
// says "waiting" before the run and "done" after it, where its bar shows 0% and then the state.
TEST_F(AssistiveNamesTest, CaptionsLabelTheirControlsAndTheListSaysEachFilesStateInWords) {
    ListPhoneClipAndTone();
    const QStringList unlinked = test::UnlinkedCaptions(Window());
    EXPECT_TRUE(unlinked.isEmpty()) << unlinked.join('\n').toStdString();
    const TMainControls& c = Window().Controls();
    for (QWidget* control :
         {static_cast<QWidget*>(c.cbxProfile1), static_cast<QWidget*>(c.edOutPath)}) {
        const auto labels =
            QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
        EXPECT_EQ(labels.size(), 1) << control->metaObject()->className();
    }

    ASSERT_NE(FileList(), nullptr) << "the tree has no list named \"File list\"";
    EXPECT_EQ(SpokenState(0), "waiting");
    EXPECT_EQ(SpokenState(1), "waiting");
    ASSERT_TRUE(StartAndWait()) << BoxTexts().join(" | ").toStdString();
    EXPECT_EQ(SpokenState(0), "done");
    EXPECT_EQ(SpokenState(1), "done");
}

} // namespace
} // namespace lumavid::e2e

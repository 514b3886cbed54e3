#pragma once

// app/settings: the program options (this dialog and their storage), the run-mode chooser,
// About, help, the update check, the single running instance and the desktop opener.

#include "app/ui/FolderChooser.h"
#include "core/settings/MainSetValues.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace lumavid {

enum class TMainSetPage { Cpu = 0, General = 1 };

// The program settings dialog "Options": takes the values to edit and hands back the values to
// take over once it has been left (Values()). It can only be left, by OK, by Cancel or by the
// window's close, while both folders exist (CheckMainSetFolders); otherwise it says which folder
// is invalid, puts the focus on it and stays open. OK hands back every edited value, the other
// ways only the folders. The dialog stores nothing and touches no other window. UI thread only.
class TfrmMainSet : public QDialog {
    Q_OBJECT
public:
    TfrmMainSet(const TMainSetValues& values, TMainSetPage page, QWidget* parent = nullptr,
                TFolderChooser folderChooser = {});

    // Valid once the dialog has been left; WasAccepted when it was left by OK.
    TMainSetValues Values() const;
    bool WasAccepted() const { return result() == QDialog::Accepted; }

    void btnOKClick();
    void btnCancelClick();
    void edOutPathButtonClick();
    void edSnapshotButtonClick();

    QTabWidget* PageControl;
    QButtonGroup* rgThreadPriority;
    QComboBox* ThreadMode;
    QCheckBox* chbwizardstyle;
    QCheckBox* chbRealTimePreview;
    QComboBox* cmbAfterConversionDone;
    QComboBox* cmbLanguage; // item data: the file name, empty for the system's language
    QLineEdit* edOutPath;
    QPushButton* edOutPathButton;
    QLineEdit* edSnapshot;
    QPushButton* edSnapshotButton;
    QButtonGroup* rgImageFormats;
    QCheckBox* chbCheckNewVer;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    // Every way of leaving (OK, Cancel, Escape, the window's close) comes here.
    void done(int result) override;

private:
    QWidget* BuildCpuPage();
    QWidget* BuildGeneralPage();
    QGroupBox* BuildOutputGroup();
    QHBoxLayout* BuildLanguageRow(const std::vector<std::string>& files, QWidget* page);
    void FormCreate(const TMainSetValues& values);
    bool FormCloseQuery();
    TMainSetValues Edited() const;

    TMainSetValues FGiven;
    TFolderChooser FFolderChooser;
};

} // namespace lumavid

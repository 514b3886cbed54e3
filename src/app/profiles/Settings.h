#pragma once

#include "app/profiles/UserDefined.h"
#include "core/profiles/ProfileValues.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace lumavid {

class TProfileEditing;
class TProfileSelectors;

// The profile editor: the eight values of a profile, chosen from the lists the profile carries
// (free text for the frame size and rate of user-defined profiles). OK applies them until the
// program ends, "Save as default" also stores them in the catalogue, "Save as..." makes a
// user-defined profile of them; user-defined profiles can be renamed and deleted. Every change
// goes through the profile editing object, whose signal keeps every list in step, this editor's
// own included. UI thread only.
class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    // Starts at the caller's selection (category, item). editing must outlive the editor.
    TfrmSettings(TProfileEditing& editing, int category, int item, QWidget* parent = nullptr);
    ~TfrmSettings() override;

    // Closed with OK (the values of the selection were applied).
    bool OKMark() const { return FOKMark; }
    TProfileSelectors& Profiles() { return *FProfiles; }
    // The key of the selected entry when it is user-defined, else empty.
    const std::string& CurrentUserDefinedCaption() const { return FCurrentUserDefinedCaption; }
    // Asks for a title and caption (the TfrmUserDefined dialog; tests answer in its place).
    std::function<std::optional<TProfileName>(TUserDefinedMode, const TProfileName&,
                                              TProfileNameCheckFn)>
        AskName;

    void btnOKClick();
    void btnDefaultClick();
    void pupmenuSaveasClick();
    void pupmenuModifyClick();
    void pupmenuDeleteClick();

    QComboBox* cbxProfile1;
    QComboBox* cbxProfile2;
    QGroupBox* gbVideo;
    QComboBox* cmbResolution;
    QComboBox* cmbVEncoder;
    QComboBox* cmbFrameRate;
    QComboBox* cmbVBitRate;
    QGroupBox* gbAudio;
    QComboBox* cmbSampleRate;
    QComboBox* cmbAEncoder;
    QComboBox* cmbChannel;
    QComboBox* cmbABitRate;
    QPushButton* btnDefault;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QToolButton* btnSaveAs;
    QMenu* pupmenuSaveAs;
    QAction* pupmenuSaveas;
    QAction* pupmenuModify;
    QAction* pupmenuDelete;

private:
    void BuildControls();
    QGroupBox* BuildGroup(const char* titleKey, std::initializer_list<const char*> labelKeys,
                          std::initializer_list<QComboBox*> boxes);
    void cbxProfile2Change();
    void GetProfileOptions();
    TProfileEditValues BoxValues() const;
    bool Validate();
    // Runs a change of the catalogue; a failure is reported and false returned.
    bool Store(const std::function<void()>& change);

    TProfileEditing& FEditing;
    std::unique_ptr<TProfileSelectors> FProfiles;
    TProfileEditValues FValues; // the selection's values as read, for boxes without entries
    std::string FCurrentUserDefinedCaption;
    bool FOKMark = false;
};

// Opens the profile editor modally over parent at the selection (category, item). True when it
// was closed with OK; category and item then hold the editor's selection, whose profile the
// caller applies to its jobs. Lists that follow TProfileEditing::ProfileChanged are already in
// step with whatever the editor changed, however it was closed.
bool ExecProfileEditor(QWidget* parent, TProfileEditing& editing, int& category, int& item);

} // namespace lumavid

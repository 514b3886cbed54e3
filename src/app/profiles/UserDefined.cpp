/*
 * Builds the form that asks for a profile's title and caption and runs it modally. AskProfileName
 * fills the form with a starting name and waits, while btnOkClick passes each attempt to the
 * caller's check. A refused text leaves the form open for another try; an accepted one is stored
 * in FResult and closes it. Cancel, or No to overwriting, leaves FResult empty, which the caller
 * receives as no name.
 */
#include "app/profiles/UserDefined.h"

#include "app/ui/Messages.h"
#include "core/settings/Language.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumavid {

TfrmUserDefined::TfrmUserDefined(TUserDefinedMode mode, const TProfileName& name,
                                 TProfileNameCheckFn check, QWidget* parent)
    : QDialog(parent), FMode(mode), FCheck(std::move(check)) {
    setWindowTitle(mode == TUserDefinedMode::Rename ? QStringLiteral("Modify Profile")
                                                    : Text("Saveas", "WinTitle"));
    lblTitle = new QLabel(Text("Saveas", "Title"), this);
    lblCaption = new QLabel(Text("Saveas", "Caption"), this);
    edTitle = new QLineEdit(name.Title, this);
    edCaption = new QLineEdit(name.Caption, this);
    edTitle->setMinimumWidth(280);
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(Text("Saveas", "OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(Text("Saveas", "Cancel"), QDialogButtonBox::RejectRole);
    btnOk->setDefault(true);
    // The button box's own accepted signal is not connected, so pressing OK does not close the
    // form by itself; btnOkClick decides that.
    connect(btnOk, &QPushButton::clicked, this, &TfrmUserDefined::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(lblTitle, edTitle);
    form->addRow(lblCaption, edCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    edTitle->selectAll();
}

// Calls neither accept nor reject, so the form stays open with the offending text selected, ready
// to be typed over.
void TfrmUserDefined::Refuse(QLineEdit* box, const QString& text) {
    TMessages::Error(text, Text("Dialog", "CaptionError"), this);
    box->setFocus();
    box->selectAll();
}

void TfrmUserDefined::btnOkClick() {
    const TProfileName name{edTitle->text().trimmed(), edCaption->text().trimmed()};
    switch (FCheck(name.Title.toStdString(), name.Caption.toStdString())) {
    case TProfileNameCheck::EmptyTitle:
        return Refuse(edTitle, Text("Saveas", "EmptyTitle"));
    case TProfileNameCheck::EmptyCaption:
        return Refuse(edCaption, Text("Saveas", "EmptyCaption"));
    case TProfileNameCheck::BadTitle:
        return Refuse(edTitle, Text("Saveas", "BadTitle"));
    case TProfileNameCheck::BadCaption:
        return Refuse(edCaption, Text("Saveas", "BadCaption"));
    case TProfileNameCheck::TitleExists:
        if (FMode == TUserDefinedMode::Rename)
            return Refuse(edTitle, Text("Saveas", "TitleExists").replace("%s", name.Title));
        if (!TMessages::Confirm(Text("Dialog", "SaveProfile").replace("%s", name.Title),
                                Text("Dialog", "SaveProfileCaption"), this))
            return reject();
        // Reached only when saving and after Yes; a rename with a taken title has already returned
        // through Refuse.
        FOverwrite = true;
        break;
    case TProfileNameCheck::Accepted:
        break;
    }
    // Set only here, past every refusal, so a stored name has always passed the check or been
    // confirmed.
    FResult = name;
    accept();
}

std::optional<TProfileName> AskProfileName(QWidget* parent, TUserDefinedMode mode,
                                           const TProfileName& name, TProfileNameCheckFn check) {
    TfrmUserDefined dialog(mode, name, std::move(check), parent);
    dialog.exec();
    // The name is copied out before the local dialog is destroyed.
    return dialog.Result();
}

} // namespace lumavid

/*
 * Builds the two-way links between the edit dialog's controls and the fields of TEditSettings.
 * Each link pairs one closure that writes a field into its control with one that reads it back,
 * and ShowSettings and ReadSettings run a whole table in one direction. The closures hold plain
 * pointers to the controls, so the controls must outlive the table.
 */
#include "app/edit/SettingBindings.h"

#include "base/TextParse.h"
#include "core/edit/EditForm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

namespace lumavid {

TSettingBinding Bind(QAbstractButton* box, bool TEditSettings::*field) {
    return {[=](const TEditSettings& s) { box->setChecked(s.*field); },
            [=](TEditSettings& s) { s.*field = box->isChecked(); }};
}

TSettingBinding Bind(QButtonGroup* choice, int TEditSettings::*field) {
    return {[=](const TEditSettings& s) {
                // A value with no button of that id leaves the present choice as it is. When
                // nothing is chosen checkedId gives -1, which max turns into 0.
                if (QAbstractButton* button = choice->button(s.*field)) button->setChecked(true);
            },
            [=](TEditSettings& s) { s.*field = std::max(choice->checkedId(), 0); }};
}

TSettingBinding Bind(QSpinBox* box, int TEditSettings::*field) {
    // The box limits the value to its range, so a stored value outside it reads back as the
    // nearest limit.
    return {[=](const TEditSettings& s) { box->setValue(s.*field); },
            [=](TEditSettings& s) { s.*field = box->value(); }};
}

TSettingBinding Bind(QDoubleSpinBox* box, double TEditSettings::*field) {
    return {[=](const TEditSettings& s) { box->setValue(s.*field); },
            [=](TEditSettings& s) { s.*field = box->value(); }};
}

TSettingBinding Bind(QLineEdit* edit, std::string TEditSettings::*field) {
    return {[=](const TEditSettings& s) { edit->setText(QString::fromStdString(s.*field)); },
            [=](TEditSettings& s) { s.*field = edit->text().toStdString(); }};
}

TSettingBinding BindSize(QLineEdit* edit, int TEditSettings::*field) {
    return {[=](const TEditSettings& s) { edit->setText(QString::number(s.*field)); },
            [=](TEditSettings& s) { s.*field = SizeOfText(edit->text().toStdString()); }};
}

TSettingBinding BindNumber(QLineEdit* edit, int TEditSettings::*field) {
    return {[=](const TEditSettings& s) { edit->setText(QString::number(s.*field)); },
            [=](TEditSettings& s) {
                // Blanks around the number are trimmed first, so " 12 " reads as 12.
                s.*field = ParseInteger(TrimText(edit->text().toStdString())).value_or(0);
            }};
}

void ShowSettings(const TSettingBindings& bindings, const TEditSettings& settings) {
    for (const TSettingBinding& binding : bindings)
        binding.Show(settings);
}

TEditSettings ReadSettings(const TSettingBindings& bindings) {
    // Reading starts from a default record, so a field without a binding comes back with its
    // default and not with the value shown earlier.
    TEditSettings settings;
    for (const TSettingBinding& binding : bindings)
        binding.Read(settings);
    return settings;
}

} // namespace lumavid

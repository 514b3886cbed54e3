#pragma once

// The fields of a job's settings and the controls of the edit dialog that show them, as one table
// used in both directions: showing a record's settings and reading the settings back.

#include "core/jobs/JobRecord.h"

#include <functional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace lumavid {

// One field and where the dialog shows it.
struct TSettingBinding {
    std::function<void(const TEditSettings&)> Show;
    std::function<void(TEditSettings&)> Read;
};

using TSettingBindings = std::vector<TSettingBinding>;

// A box that is ticked while the field is true.
TSettingBinding Bind(QAbstractButton* box, bool TEditSettings::*field);
// A choice of buttons whose ids are the field's values; none chosen reads as 0.
TSettingBinding Bind(QButtonGroup* choice, int TEditSettings::*field);
TSettingBinding Bind(QSpinBox* box, int TEditSettings::*field);
TSettingBinding Bind(QDoubleSpinBox* box, double TEditSettings::*field);
// Text as typed.
TSettingBinding Bind(QLineEdit* edit, std::string TEditSettings::*field);
// A crop or pad size: its digits (see SizeOfText).
TSettingBinding BindSize(QLineEdit* edit, int TEditSettings::*field);
// A whole number; text that is not one reads as 0.
TSettingBinding BindNumber(QLineEdit* edit, int TEditSettings::*field);

void ShowSettings(const TSettingBindings& bindings, const TEditSettings& settings);
TEditSettings ReadSettings(const TSettingBindings& bindings);

} // namespace lumavid

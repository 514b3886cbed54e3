#pragma once

#include "core/profiles/ProfileStore.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumavid {

// The title and caption of a user-defined profile.
struct TProfileName {
    QString Title;
    QString Caption;

    bool operator==(const TProfileName&) const = default;
};

// The form's mode (its tag): save as a new profile, or give an existing one a new name.
enum class TUserDefinedMode { SaveAs = 0, Rename = 1 };

// Whether a (trimmed) title and caption can name a user-defined profile (TProfileStore::CheckName
// with the row being renamed).
using TProfileNameCheckFn =
    std::function<TProfileNameCheck(const std::string&, const std::string&)>;

// The small dialog that asks for a title and a caption. OK checks the texts (blanks at both ends
// removed): an empty or unusable text is refused with a message and its box gets the focus; a
// title that another user-defined profile has asks to overwrite it when saving (No closes the
// dialog without a name) and is refused when renaming. The dialog changes nothing itself: it hands
// back the name.
class TfrmUserDefined : public QDialog {
    Q_OBJECT
public:
    TfrmUserDefined(TUserDefinedMode mode, const TProfileName& name, TProfileNameCheckFn check,
                    QWidget* parent = nullptr);

    // The accepted name; nothing unless OK was confirmed.
    const std::optional<TProfileName>& Result() const { return FResult; }
    // The accepted name is the title of a profile to be overwritten.
    bool Overwrite() const { return FOverwrite; }

    void btnOkClick();

    QLabel* lblTitle;
    QLabel* lblCaption;
    QLineEdit* edTitle;
    QLineEdit* edCaption;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void Refuse(QLineEdit* box, const QString& text);

    TUserDefinedMode FMode;
    TProfileNameCheckFn FCheck;
    std::optional<TProfileName> FResult;
    bool FOverwrite = false;
};

// Runs the dialog modally; the accepted name, or nothing.
std::optional<TProfileName> AskProfileName(QWidget* parent, TUserDefinedMode mode,
                                           const TProfileName& name, TProfileNameCheckFn check);

} // namespace lumavid

/*
 * Shows message boxes or diverts them to a recorder. The four named functions build a record and
 * pass it to Show, which looks at gRecorder first: when it is set, the message is stored there and
 * no box opens. Recorders form a stack linked through FOuter, so they must be destroyed in the
 * reverse order of their creation.
 */
#include "app/ui/Messages.h"

#include "core/settings/Language.h"

#include <QMessageBox>

namespace lumavid {

namespace {

// The top of the recorder stack; null means that real boxes are shown.
TMessageRecorder* gRecorder = nullptr;

QMessageBox::Icon IconOf(TMessageKind kind) {
    switch (kind) {
    case TMessageKind::Error:
        return QMessageBox::Critical;
    case TMessageKind::Warning:
        return QMessageBox::Warning;
    case TMessageKind::Information:
        return QMessageBox::Information;
    case TMessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

TMessageRecorder::TMessageRecorder(bool confirmAnswer)
    : FConfirmAnswer(confirmAnswer), FOuter(gRecorder) {
    gRecorder = this;
}

TMessageRecorder::~TMessageRecorder() {
    gRecorder = FOuter;
}

bool TMessages::Show(const TMessageRecord& message, QWidget* parent) {
    if (gRecorder != nullptr) {
        gRecorder->FMessages.push_back(message);
        // Other kinds return true on both paths, so the result carries meaning only for a
        // confirmation.
        return message.Kind != TMessageKind::Confirmation || gRecorder->FConfirmAnswer;
    }
    const bool confirm = message.Kind == TMessageKind::Confirmation;
    QMessageBox box(IconOf(message.Kind), message.Caption, message.Text,
                    confirm ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    if (message.TopMost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const int answer = box.exec();
    // Escape on a Yes/No box counts as No, so dismissing a confirmation does not return true.
    return !confirm || answer == QMessageBox::Yes;
}

void TMessages::Error(const QString& text, const QString& caption, QWidget* parent) {
    Show({TMessageKind::Error, caption, text}, parent);
}

void TMessages::Warning(const QString& text, const QString& caption, QWidget* parent) {
    Show({TMessageKind::Warning, caption, text}, parent);
}

void TMessages::Information(const QString& text, const QString& caption, QWidget* parent) {
    Show({TMessageKind::Information, caption, text}, parent);
}

bool TMessages::Confirm(const QString& text, const QString& caption, QWidget* parent) {
    return Show({TMessageKind::Confirmation, caption, text}, parent);
}

QString Text(std::string_view section, std::string_view key) {
    return QString::fromStdString(Lang(section, key));
}

} // namespace lumavid

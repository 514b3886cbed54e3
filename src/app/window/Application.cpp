/*
 * Holds the application title and the route by which escaped exceptions reach the user. What
 * notify catches during event delivery goes through HandleException to the installed handler, or
 * to the log when there is none. ApplicationException fits as such a handler and turns the
 * exception into a message box.
 */
#include "app/window/Application.h"

#include "app/ui/ComboBoxAccessible.h"
#include "app/ui/Messages.h"
#include "engine/runtime/FFmpegException.h"

#include <QDebug>

namespace lumavid {

namespace {
QString gTitle;
}

QString ApplicationTitle() {
    return gTitle;
}

void SetApplicationTitle(const QString& title) {
    gTitle = title;
}

QString ExceptionMessageText(const QString& message) {
    // The code of "." is 46, so "File not found" gains a dot, while text ending in ".", ")" or "!"
    // stays as it is.
    if (!message.isEmpty() && message.back().unicode() > QChar('.').unicode()) return message + '.';
    return message;
}

void ApplicationException(std::exception_ptr error) {
    TMessageKind kind = TMessageKind::Error;
    QString message;
    try {
        // The first matching clause wins, so FFmpegException is tested ahead of the general
        // std::exception.
        std::rethrow_exception(error);
    } catch (const FFmpegException& e) {
        kind = TMessageKind::Warning;
        message = QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    TMessages::Show({kind, ApplicationTitle(), ExceptionMessageText(message)});
}

TLumavidApplication::TLumavidApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstallComboBoxAccessible();
}

bool TLumavidApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
    }
    return false;
}

void TLumavidApplication::HandleException(std::exception_ptr error) {
    if (FOnException) {
        FOnException(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qCritical("Unhandled exception: %s", e.what());
    } catch (...) {
        qCritical("Unhandled exception");
    }
}

TLumavidApplication* TLumavidApplication::Instance() {
    // The cast gives null both for an object of another class and when no application object
    // exists.
    return dynamic_cast<TLumavidApplication*>(QCoreApplication::instance());
}

} // namespace lumavid

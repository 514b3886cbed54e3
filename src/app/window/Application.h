#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace lumavid {

// The application title: the caption of message boxes that are not captioned otherwise.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The text an unhandled exception is shown with: its message, with a final "." appended when the
// message is not empty and the code of its last character is greater than that of ".".
QString ExceptionMessageText(const QString& message);

// The handler of unhandled exceptions of the main window: shows the exception's message (see
// ExceptionMessageText) captioned with the application title, with a warning icon for an
// FFmpegException and an error icon for every other exception. The program then goes on.
void ApplicationException(std::exception_ptr error);

// The desktop program's application object. Qt lets no exception pass through its event
// dispatch, so every exception that leaves an event handler or slot is caught here and handed to
// the installed exception handler; without one it is written to the error output. Either way
// the event counts as not handled and the program goes on.
class TLumavidApplication : public QApplication {
public:
    using TExceptionHandler = std::function<void(std::exception_ptr)>;

    TLumavidApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // An empty handler removes the installed one.
    void SetOnException(TExceptionHandler handler) { FOnException = std::move(handler); }

    // Hands an exception caught elsewhere on the UI thread to the handler.
    void HandleException(std::exception_ptr error);

    // The running instance, or nullptr when the application object is of another class.
    static TLumavidApplication* Instance();

private:
    TExceptionHandler FOnException;
};

} // namespace lumavid

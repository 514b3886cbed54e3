/*
 * Hands functions to the UI thread and waits for them, with one exception guard around both the
 * direct and the queued path.
 */
#include "app/ui/QtMainThread.h"

#include "app/window/Application.h"

#include <QCoreApplication>
#include <QThread>

namespace lumavid {

TQtMainThreadDispatcher::TQtMainThreadDispatcher() = default;

bool TQtMainThreadDispatcher::IsMainThread() const {
    return QThread::currentThread() == FContext.thread();
}

void TQtMainThreadDispatcher::RunGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        if (TLumavidApplication* app = TLumavidApplication::Instance())
            app->HandleException(std::current_exception());
    }
}

void TQtMainThreadDispatcher::RunInMainThread(const std::function<void()>& fn) {
    // A blocking queued call to the caller's own thread would deadlock, so this case runs
    // directly.
    if (IsMainThread()) {
        RunGuarded(fn);
        return;
    }
    // The caller waits until fn has run, so capturing it by reference is valid.
    QMetaObject::invokeMethod(
        &FContext, [&fn] { RunGuarded(fn); }, Qt::BlockingQueuedConnection);
}

void TQtMainThreadDispatcher::ProcessPendingMessages() {
    QCoreApplication::processEvents();
}

} // namespace lumavid

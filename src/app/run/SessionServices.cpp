/*
 * Keeps the machine awake during a run and sends desktop notifications, both through asynchronous
 * D-Bus calls. HoldSleep asks logind for a lock and remembers the call in FPending, LockArrived
 * moves the answered descriptor into FLock, and ReleaseSleep gives up whichever of the two is
 * there. FPending and FLock are never both set.
 */
#include "app/run/SessionServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace lumavid {

namespace {

constexpr int kCallTimeout = 5000; // ms

} // namespace

TDBusSessionServices::TDBusSessionServices() = default;

TDBusSessionServices::~TDBusSessionServices() {
    ReleaseSleep();
}

void TDBusSessionServices::HoldSleep() {
    // Holds are not counted: a second one changes nothing, and a single ReleaseSleep ends them.
    if (FPending || FLock.isValid()) return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << QString("sleep:idle") << QString("Lumavid") << QString("Converting video files")
         << QString("block");
    FPending = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeout), this);
    connect(FPending, &QDBusPendingCallWatcher::finished, this, &TDBusSessionServices::LockArrived);
}

// A lock that arrives after the run was released already is dropped at once.
void TDBusSessionServices::LockArrived(QDBusPendingCallWatcher* watcher) {
    const bool wanted = watcher == FPending;
    if (wanted) FPending = nullptr;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    // The watcher is still emitting its signal here, so it must not be deleted directly.
    watcher->deleteLater();
    if (wanted && reply.isValid()) FLock = reply.value();
}

void TDBusSessionServices::ReleaseSleep() {
    if (FPending) {
        FPending->deleteLater(); // its answer, should it still come, goes nowhere
        disconnect(FPending, nullptr, this, nullptr);
        FPending = nullptr;
    }
    FLock = QDBusUnixFileDescriptor();
}

void TDBusSessionServices::Notify(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    // In order: program name, 0 for a new notification that replaces none, no icon, the two texts,
    // no actions, no hints, and -1 for the server's own display time. The id must be unsigned to
    // match the method's signature.
    call << QString("Lumavid") << 0u << QString() << summary << body << QStringList()
         << QVariantMap() << -1;
    bus.asyncCall(call, kCallTimeout); // the answer is of no interest
}

} // namespace lumavid

#pragma once

// What a conversion run asks of the desktop session: that the machine does not go to sleep while
// it converts, and a notification when it ends. Tests put a fake in place of the session's.

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <memory>

class QDBusPendingCallWatcher;

namespace lumavid {

class TSessionServices {
public:
    virtual ~TSessionServices() = default;

    // Keeps the machine from sleeping or idling into suspend until ReleaseSleep.
    virtual void HoldSleep() = 0;
    virtual void ReleaseSleep() = 0;
    // A desktop notification.
    virtual void Notify(const QString& summary, const QString& body) = 0;
};

// The session's services over D-Bus: an inhibitor lock of systemd-logind ("sleep:idle", mode
// "block") held as long as its file descriptor is open, and org.freedesktop.Notifications. Every
// call is asynchronous, so a slow or absent service never holds up the window; without the
// service nothing happens. UI thread only.
class TDBusSessionServices : public QObject, public TSessionServices {
public:
    TDBusSessionServices();
    ~TDBusSessionServices() override;

    void HoldSleep() override;
    void ReleaseSleep() override;
    void Notify(const QString& summary, const QString& body) override;

    // Whether the lock is held now (its descriptor arrived and has not been released).
    bool Holding() const { return FLock.isValid(); }

private:
    void LockArrived(QDBusPendingCallWatcher* watcher);

    QDBusUnixFileDescriptor FLock;               // closing it releases the lock
    QDBusPendingCallWatcher* FPending = nullptr; // the Inhibit call still under way
};

} // namespace lumavid

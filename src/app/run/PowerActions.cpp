/*
 * Turns a numeric mode into a power action and carries it out through logind on the system bus.
 * ShutdownSystem leads the way: PowerActionOfMode picks the action, CurrentActions picks who
 * performs it, and Perform is called only after Authorize has returned an empty text.
 * GetOSVersionText stands apart and puts its text together from QSysInfo.
 */
#include "app/run/PowerActions.h"

#include "app/ui/Messages.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QSysInfo>

namespace lumavid {

namespace {

const char* const kService = "org.freedesktop.login1";
const char* const kManagerPath = "/org/freedesktop/login1";
const char* const kManager = "org.freedesktop.login1.Manager";
const char* const kSessionPath = "/org/freedesktop/login1/session/auto";
const char* const kSession = "org.freedesktop.login1.Session";

// Not owned: whoever installs an object must install nullptr or another one before destroying it.
TPowerActions* gInstalled = nullptr;

// The Manager method that performs the action and the one that tells whether it is allowed.
// Logging off terminates the caller's own session, which needs no further right.
struct TLogindMethods {
    QString Perform;
    QString Query;
};

// LogOff leaves the switch for the last return, whose empty Query tells Authorize that there is
// nothing to ask.
TLogindMethods MethodsOf(TPowerAction action) {
    switch (action) {
    case TPowerAction::Reboot:
        return {"Reboot", "CanReboot"};
    case TPowerAction::PowerOff:
        return {"PowerOff", "CanPowerOff"};
    case TPowerAction::Suspend:
        return {"Suspend", "CanSuspend"};
    case TPowerAction::Hibernate:
        return {"Hibernate", "CanHibernate"};
    case TPowerAction::LogOff:
        break;
    }
    return {"Terminate", {}};
}

TPowerActions& CurrentActions() {
    static TLogindPowerActions system;
    return gInstalled != nullptr ? *gInstalled : system;
}

} // namespace

// Modes above 4 are settled first, so the switch sees only 4 and less; 0, 1 and negative values
// fall to its default and log off.
TPowerAction PowerActionOfMode(int mode) {
    if (mode > 4) return mode == 5 ? TPowerAction::Suspend : TPowerAction::Hibernate;
    switch (mode) {
    case 2:
        return TPowerAction::Reboot;
    case 3:
    case 4:
        return TPowerAction::PowerOff;
    default:
        return TPowerAction::LogOff;
    }
}

// The returned text names the step: a refused reboot gives "CanReboot() Failed". Logging off needs
// no more than a connected bus.
QString TLogindPowerActions::Authorize(TPowerAction action) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return "QDBusConnection::systemBus() Failed";
    const TLogindMethods methods = MethodsOf(action);
    if (methods.Query.isEmpty()) return {};
    QDBusInterface manager(kService, kManagerPath, kManager, bus);
    // "challenge" means that the call itself will ask for authentication.
    const QDBusReply<QString> answer = manager.call(methods.Query);
    // A D-Bus error counts as a refusal, as does every answer other than these two.
    if (!answer.isValid() || (answer.value() != "yes" && answer.value() != "challenge"))
        return methods.Query + "() Failed";
    return {};
}

// The call waits for its reply, and an error reply makes the result false. Logging off goes to the
// session object, whose Terminate takes no argument; the manager's methods take the interactive
// flag.
bool TLogindPowerActions::Perform(TPowerAction action) {
    QDBusConnection bus = QDBusConnection::systemBus();
    const TLogindMethods methods = MethodsOf(action);
    if (action == TPowerAction::LogOff) {
        QDBusInterface session(kService, kSessionPath, kSession, bus);
        return QDBusReply<void>(session.call(methods.Perform)).isValid();
    }
    QDBusInterface manager(kService, kManagerPath, kManager, bus);
    const bool interactive = true; // let polkit ask the user where a password is needed
    return QDBusReply<void>(manager.call(methods.Perform, interactive)).isValid();
}

void InstallPowerActions(TPowerActions* actions) {
    gInstalled = actions;
}

int ShutdownSystem(int mode) {
    const TPowerAction action = PowerActionOfMode(mode);
    TPowerActions& actions = CurrentActions();
    const QString failedStep = actions.Authorize(action);
    if (!failedStep.isEmpty()) {
        TMessages::Show({TMessageKind::Error, failedStep, QString::fromUtf8("退出错误："), true});
        return -1;
    }
    return actions.Perform(action) ? 1 : 0;
}

QString GetOSVersionText() {
    const QString product = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelVersion();
    // The text is empty only when both the product and the kernel are unknown; with one of them
    // known a text is still built.
    if (QSysInfo::productType() == "unknown" && kernel.isEmpty()) return {};
    return product + " Version " + QSysInfo::productVersion() + "\n (Build " + kernel + ": " +
           QSysInfo::kernelType() + ")";
}

} // namespace lumavid

#pragma once

#include <QString>

namespace lumavid {

// The system power actions the program can ask for.
enum class TPowerAction { LogOff, Reboot, PowerOff, Suspend, Hibernate };

// The action of a ShutdownSystem mode: up to 4: 2 reboot, 3 and 4 power off, any other log off;
// above 4: 5 suspend, any higher value hibernate.
TPowerAction PowerActionOfMode(int mode);

// Carries out power actions for ShutdownSystem. The system's implementation asks the login
// manager; tests install a fake so that nothing is ever powered off.
class TPowerActions {
public:
    virtual ~TPowerActions() = default;

    // Obtains the right to perform the action. Returns an empty text when it was granted, else the
    // name of the step that failed (shown as the caption of the refusal message).
    virtual QString Authorize(TPowerAction action) = 0;

    // Performs the action; true when the system accepted it.
    virtual bool Perform(TPowerAction action) = 0;
};

// The power actions of the system: systemd-logind on the system bus. Authorize asks the login
// manager whether the user may perform the action (directly or after authenticating); Perform
// calls it interactively, so that the policy agent can ask for a password where one is needed.
class TLogindPowerActions : public TPowerActions {
public:
    QString Authorize(TPowerAction action) override;
    bool Perform(TPowerAction action) override;
};

// Replaces the power actions ShutdownSystem uses (nullptr restores the system's). The caller
// keeps ownership.
void InstallPowerActions(TPowerActions* actions);

// Performs the power action of mode (see PowerActionOfMode). When the right to do so cannot be
// obtained it shows the top-most message "退出错误：" captioned with the failed step and returns
// -1; otherwise it returns 1 when the system accepted the action and 0 when it refused it.
int ShutdownSystem(int mode);

// The operating system's name, version and build as one text, or an empty text when they cannot
// be read.
QString GetOSVersionText();

} // namespace lumavid

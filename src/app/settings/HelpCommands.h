#pragma once

#include "app/settings/DesktopOpen.h"
#include "app/settings/UpdateCheck.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>

class QWidget;

namespace lumavid {

class TfrmWelcome;

// The commands of the Help menu and the check for a new version, on request and once 10 s after
// start. Documents and web pages are handed to an opener (the desktop's default viewer and
// browser), which tests replace; when it cannot open one, the user is told which. The server is
// read from the options file at every check.
// UI thread only.
class THelpCommands : public QObject {
    Q_OBJECT
public:
    // Opens a document or web address; false when nothing could open it.
    using TOpener = TDesktopOpener;

    // window is the parent of every message.
    explicit THelpCommands(QWidget* window, TOpener opener = DesktopOpen,
                           int checkTimeoutMs = TUpdateCheck::DefaultTimeoutMs);

    // Enables AutomaticCheckTimer: one automatic check 10 s from now.
    void StartAutomaticCheck();

    void OpenHelpContent();
    void OpenProductPage();
    void OpenSupportPage();
    // Shows the About window modally; it frees itself when closed.
    TfrmWelcome* ShowAbout();
    void CheckForUpdates();
    void AutomaticCheckDue();

    QTimer AutomaticCheckTimer;

signals:
    // A newer version was found and the question answered: the program should close (through the
    // window's own closing rules, which refuse while a conversion runs).
    void TerminateRequested();
    // A check has ended and its outcome has been reported.
    void CheckDone();

private:
    void Check(bool byUser);
    void OnCheckFinished(std::optional<long long> version);
    void Open(const QString& address);

    QWidget* FWindow;
    TOpener FOpener;
    TUpdateCheck FUpdateCheck;
    bool FCheckByUser = true; // the origin of the running check (the timer's tag)
};

// The help document beside the program: AppPath() + "Help.html".
QString HelpFile();

} // namespace lumavid

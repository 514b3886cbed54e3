/*
 * Opens the help document, web pages and the About window, and runs the check for a new version.
 * The menu command and the single-shot timer both go through Check, which lets one check run at a
 * time, and OnCheckFinished turns the version it receives into messages and signals. FCheckByUser
 * carries the origin of the check from one to the other: an automatic check speaks up only for a
 * newer version.
 */
#include "app/settings/HelpCommands.h"

#include "app/settings/Welcome.h"
#include "app/ui/Messages.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Language.h"
#include "core/settings/UpdateInfo.h"

#include <QFileInfo>

namespace lumavid {

namespace {

QString Dialog(std::string_view key) {
    return QString::fromStdString(Lang("Dialog", key));
}

QString UpdateCaption() {
    return "Lumavid - " + Dialog("Update");
}

} // namespace

QString HelpFile() {
    // The name is appended as it is, so AppPath must end with a separator.
    return QString::fromStdString(AppPath()) + "Help.html";
}

THelpCommands::THelpCommands(QWidget* window, TOpener opener, int checkTimeoutMs)
    : QObject(window), FWindow(window), FOpener(std::move(opener)), FUpdateCheck(checkTimeoutMs) {
    AutomaticCheckTimer.setSingleShot(true);
    AutomaticCheckTimer.setInterval(10000);
    connect(&AutomaticCheckTimer, &QTimer::timeout, this, &THelpCommands::AutomaticCheckDue);
    connect(&FUpdateCheck, &TUpdateCheck::Finished, this, &THelpCommands::OnCheckFinished);
}

void THelpCommands::StartAutomaticCheck() {
    AutomaticCheckTimer.start();
}

void THelpCommands::OpenHelpContent() {
    const QString file = HelpFile();
    // A missing file gets its own message here and never reaches the opener.
    if (!QFileInfo(file).isFile()) {
        TMessages::Error(Dialog("NotFindHelpFile"), Dialog("CaptionError"), FWindow);
        return;
    }
    OpenOrTell(QUrl::fromLocalFile(file), FWindow, FOpener);
}

void THelpCommands::OpenProductPage() {
    // The whole address is put in lower case, its path included.
    Open(QString::fromUtf8(ProductPageAddress.data(), ProductPageAddress.size()).toLower());
}

void THelpCommands::OpenSupportPage() {
    Open(QString::fromUtf8(SupportPageAddress.data(), SupportPageAddress.size()).toLower());
}

void THelpCommands::Open(const QString& address) {
    OpenOrTell(QUrl(address), FWindow, FOpener);
}

TfrmWelcome* THelpCommands::ShowAbout() {
    auto* about = new TfrmWelcome(false, FWindow);
    about->setWindowModality(Qt::ApplicationModal);
    // show returns at once, so the caller gets the pointer while the window is still open.
    about->show();
    about->activateWindow();
    return about;
}

void THelpCommands::CheckForUpdates() {
    Check(true);
}

void THelpCommands::AutomaticCheckDue() {
    Check(false);
}

// A user's request during an automatic check makes that check the user's: its outcome is told.
void THelpCommands::Check(bool byUser) {
    // A check the user asks for within the first 10 s also cancels the automatic one.
    AutomaticCheckTimer.stop();
    if (FUpdateCheck.Running()) {
        FCheckByUser = FCheckByUser || byUser;
        return;
    }
    // Set before Start, so that the origin is known whenever Finished arrives.
    FCheckByUser = byUser;
    FUpdateCheck.Start(QUrl(QString::fromStdString(UpdateFileAddress(UpdateServer()))));
}

void THelpCommands::OnCheckFinished(std::optional<long long> version) {
    // The origin is copied and the field reset before a message opens, so a check begun meanwhile
    // cannot change how this one is reported.
    const bool byUser = FCheckByUser;
    FCheckByUser = true;
    switch (UpdateOutcome(version)) {
    case TUpdateOutcome::NewerVersion:
        if (TMessages::Confirm(Dialog("NewVer").replace("%s", "Lumavid"), UpdateCaption(), FWindow))
            Open(QString::fromStdString(DownloadPageAddress(UpdateServer())));
        // Reached whether the user agreed to the download or not: the program is asked to close
        // either way, after CheckDone.
        emit CheckDone();
        emit TerminateRequested();
        return;
    case TUpdateOutcome::LatestVersion:
        if (byUser) TMessages::Information(Dialog("LasterVer"), UpdateCaption(), FWindow);
        break;
    case TUpdateOutcome::NetworkError:
        if (byUser)
            TMessages::Error(Dialog("NetworkErr").replace("%s", "\n\n"), UpdateCaption(), FWindow);
        break;
    }
    emit CheckDone();
}

} // namespace lumavid

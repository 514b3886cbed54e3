/*
 * Passes an address to an opener and warns the user when that returns false, naming a local file
 * by its path with the platform's separators and anything else by its URL.
 */
#include "app/settings/DesktopOpen.h"

#include "app/ui/Messages.h"
#include "app/window/Application.h"

#include <QDesktopServices>
#include <QDir>

namespace lumavid {

bool DesktopOpen(const QUrl& address) {
    return QDesktopServices::openUrl(address);
}

bool OpenOrTell(const QUrl& address, QWidget* parent, const TDesktopOpener& opener) {
    if (opener(address)) return true;
    const QString shown = address.isLocalFile() ? QDir::toNativeSeparators(address.toLocalFile())
                                                : address.toString();
    TMessages::Warning(Text("Dialog", "OpenFailed").arg(shown), ApplicationTitle(), parent);
    return false;
}

} // namespace lumavid

#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace lumavid {

// Hands a document, folder or web address to the desktop's default program; false when nothing
// could open it (no program for it, or no desktop at all).
using TDesktopOpener = std::function<bool(const QUrl& address)>;
bool DesktopOpen(const QUrl& address);

// Opens address with opener; when it could not be opened the user is told so in a warning that
// names the file, folder or address. Returns whether it was opened.
bool OpenOrTell(const QUrl& address, QWidget* parent, const TDesktopOpener& opener = DesktopOpen);

} // namespace lumavid

#pragma once

// A program folder laid out as the build lays out its own (language file, profile catalogue,
// library folder), made the application's folder, and a home of the test's own, for tests that
// open the main window.

#include "core/profiles/ProfileCatalogue.h"
#include "core/settings/AppPaths.h"
#include "support/PrivateHome.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace lumavid::test {

// Returns the folder with its trailing separator, as the main window takes it.
inline QString LayOutProgramFolder(const QString& path) {
    const QString folder = path + "/";
    QDir(folder).mkpath("Languages");
    QDir(folder).mkpath("bin/Qorvdll");
    QFile::copy(LUMAVID_SOURCE_DIR "/data/Languages/En.lang", folder + "Languages/En.lang");
    EncodeCatalogueFile(LUMAVID_SOURCE_DIR "/data/profiles/Lumavid.ini",
                        (folder + "Lumavid.qrv").toStdString());
    SetAppPath(folder.toStdString());
    return folder;
}

// While it lives, HOME and the XDG folders point into a temporary folder (TPrivateHome): the
// options file and the default folders of the program a test opens are that test's alone, so
// each test starts as a first start.
class TTestHome {
public:
    QString Path() const { return FFolder.path(); }

private:
    QTemporaryDir FFolder;
    TPrivateHome FHome{FFolder.path().toStdString()};
};

} // namespace lumavid::test

#pragma once

// A program folder laid out as the build lays out its own (language file, profile catalogue,
// library folder), made the application's folder, for tests that open the main window.

#include "core/AppPaths.h"
#include "core/ProfileCatalogue.h"

#include <QDir>
#include <QFile>
#include <QString>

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

} // namespace lumavid::test

/*
 * Checks, merges and stores the values of the program settings dialog. The two folders are treated
 * apart from the rest: they are taken over even when the dialog is not accepted, which is why
 * CheckMainSetFolders applies to every way of leaving. LeftMainSetValues and StoreMainSetValues
 * follow the same split and should be given the same accepted flag, or the values in use and those
 * on disk differ.
 */
#include "core/settings/MainSetValues.h"

#include "core/settings/AppPaths.h"
#include "core/settings/IniFile.h"
#include "core/settings/LanguageChoice.h"

#include <filesystem>
#include <system_error>

namespace lumavid {

namespace {

bool IsFolder(const std::string& path) {
    // A query that fails, for example for lack of access, counts as no folder instead of throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

} // namespace

TMainSetLeave CheckMainSetFolders(const TMainSetValues& values) {
    if (!IsFolder(values.OutputFolder)) return TMainSetLeave::InvalidOutputFolder;
    if (!IsFolder(values.SnapshotFolder)) return TMainSetLeave::InvalidSnapshotFolder;
    return TMainSetLeave::Leave;
}

TMainSetValues LeftMainSetValues(const TMainSetValues& given, const TMainSetValues& edited,
                                 bool accepted) {
    TMainSetValues left = accepted ? edited : given;
    left.OutputFolder = edited.OutputFolder;
    left.SnapshotFolder = edited.SnapshotFolder;
    return left;
}

void StoreMainSetValues(const TMainSetValues& values, bool accepted) {
    TIniFile ini(OptionsFile());
    // Holds the writes back until UpdateFile, so the file is saved once with all the keys.
    ini.SetAutoSave(false);
    if (accepted) {
        WriteProgramSettings(ini, values.Settings);
        ini.WriteBool("Options", "ShowRunMode", values.ShowRunMode);
        ini.WriteString("Options", LanguageOptionKey, values.Language);
    }
    ini.WriteString("Options", "VideoOPP", values.OutputFolder);
    ini.WriteString("Options", "ImgOPP", values.SnapshotFolder);
    ini.UpdateFile();
}

} // namespace lumavid

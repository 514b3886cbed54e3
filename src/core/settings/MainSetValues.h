#pragma once

#include "core/settings/OptionsFile.h"

#include <string>
#include <vector>

namespace lumavid {

// What the program settings dialog edits: the program settings, whether the run-mode chooser is
// shown at start, the output and snapshot folders and the language. Plain value; the dialog takes
// one and hands one back.
struct TMainSetValues {
    TProgramSettings Settings;
    bool ShowRunMode = true;
    std::string OutputFolder;
    std::string SnapshotFolder;
    std::string Language;                   // chosen language file; empty: the system's language
    std::vector<std::string> LanguageFiles; // the language files offered (not edited)
};

// The folder rules for leaving the dialog (by OK, by Cancel or by closing the window): the output
// folder is checked first, then the snapshot folder; each must be an existing folder.
enum class TMainSetLeave { Leave, InvalidOutputFolder, InvalidSnapshotFolder };
TMainSetLeave CheckMainSetFolders(const TMainSetValues& values);

// The values the dialog hands back when it is left: every edited value when accepted (OK); by
// Cancel or by closing the window only the folders change and the rest stays as given.
TMainSetValues LeftMainSetValues(const TMainSetValues& given, const TMainSetValues& edited,
                                 bool accepted);

// Stores what leaving the dialog stores, in one opening of the options file: the folders
// ("VideoOPP", "ImgOPP") always, the settings, "ShowRunMode" and "Language" only when accepted.
// Throws TIniFileError when the file cannot be written (it is then unchanged).
void StoreMainSetValues(const TMainSetValues& values, bool accepted);

} // namespace lumavid

/*
 * Runs a caller's write and turns a TIniFileError into a warning and a false result; any other
 * exception still reaches the caller.
 */
#include "app/settings/OptionsWrite.h"

#include "app/ui/Messages.h"
#include "core/settings/AppPaths.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"

namespace lumavid {

bool WriteOptionsOrWarn(const std::function<void()>& write, QWidget* parent) {
    try {
        write();
        return true;
    } catch (const TIniFileError&) {
        // Each %s in the language text is replaced by what OptionsFile() returns.
        const QString text = QString::fromStdString(Lang("Dialog", "OptionsNotSaved"))
                                 .replace("%s", QString::fromStdString(OptionsFile()));
        TMessages::Warning(text, "Lumavid", parent);
        return false;
    }
}

} // namespace lumavid

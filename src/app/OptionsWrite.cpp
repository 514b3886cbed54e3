/*
 * Runs write and turns a TIniFileError into a warning naming the options file and a false result;
 * an exception of another type passes through to the caller.
 */
#include "app/OptionsWrite.h"

#include "app/Messages.h"
#include "core/AppPaths.h"
#include "core/IniFile.h"
#include "core/Language.h"

namespace lumavid {

bool WriteOptionsOrWarn(const std::function<void()>& write, QWidget* parent) {
    try {
        write();
        return true;
    } catch (const TIniFileError&) {
        const QString text = QString::fromStdString(Lang("Dialog", "OptionsNotSaved"))
                                 .replace("%s", QString::fromStdString(OptionsFile()));
        TMessages::Warning(text, "Lumavid", parent);
        return false;
    }
}

} // namespace lumavid

#pragma once

#include <functional>

class QWidget;

namespace lumavid {

// Runs write, a change of the options file. When the file cannot be written (read-only, disk
// full) the user is told with the language text Dialog/OptionsNotSaved that the change holds only
// until the program is closed. Returns whether the change was stored. UI thread only.
bool WriteOptionsOrWarn(const std::function<void()>& write, QWidget* parent = nullptr);

} // namespace lumavid

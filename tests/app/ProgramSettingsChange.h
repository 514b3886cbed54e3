#pragma once

// A change of the main window's program settings, made as the Options dialog makes it: the
// settings are read, changed and set again as a whole.

#include "app/window/MainFrm.h"

namespace lumavid::test {

template <class Change> void ChangeProgramSettings(TfrmMain& window, Change change) {
    TProgramSettings settings = window.ProgramSettings();
    change(settings);
    window.SetProgramSettings(settings);
}

} // namespace lumavid::test

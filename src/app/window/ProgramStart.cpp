/*
 * Runs the opening sequence of the main window: the run mode is settled before the window is
 * shown, and restoring is offered once it is visible.
 */
#include "app/window/ProgramStart.h"

#include "app/settings/RunModeChooser.h"
#include "app/window/MainFrm.h"
#include "core/settings/OptionsFile.h"

namespace lumavid {

void ShowMainWindow(TfrmMain& window, const std::function<void()>& beforeQuestion) {
    TRunModeChoice runMode = ReadRunMode();
    if (runMode.ShowRunMode) {
        // Calling an empty std::function throws, and empty is the parameter's default.
        if (beforeQuestion) beforeQuestion();
        runMode = AskRunMode(runMode);
    }
    window.SetRunModeChoice(runMode);
    window.show();
    window.OfferRestore();
}

} // namespace lumavid

/*
 * Settles the run mode, where ReadRunMode asks for it, before the main window shows; the restore
 * offer comes after show().
 */
#include "app/ProgramStart.h"

#include "app/MainFrm.h"
#include "app/SeleteFrm.h"
#include "core/OptionsFile.h"

namespace lumavid {

void ShowMainWindow(TfrmMain& window, const std::function<void()>& beforeQuestion) {
    if (ReadRunMode()) {
        if (beforeQuestion) beforeQuestion();
        AskRunMode();
    }
    window.show();
    window.OfferRestore();
}

} // namespace lumavid

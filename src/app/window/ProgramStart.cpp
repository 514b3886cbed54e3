#include "app/window/ProgramStart.h"

#include "app/settings/RunModeChooser.h"
#include "app/window/MainFrm.h"
#include "core/settings/OptionsFile.h"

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

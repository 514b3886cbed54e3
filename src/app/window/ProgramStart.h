#pragma once

#include <functional>

namespace lumavid {

class TfrmMain;

// What the program does with its main window once it has been made: when the options ask for it
// the run-mode chooser comes first (beforeQuestion runs just before it, to take the splash away),
// then the window is shown and the unfinished jobs of the last session are offered for restore.
void ShowMainWindow(TfrmMain& window, const std::function<void()>& beforeQuestion = {});

} // namespace lumavid

#pragma once

// Opening "Output settings" for one job: the single call the list commands (Add in wizard mode,
// Edit, a double click on a row) make.

#include "app/edit/OptionFrm.h"

#include <functional>
#include <string>

class QWidget;

namespace lumavid {

class TAVProbe;
class TProfileCatalogue;
class TProfileEditing;

struct TEditJobOptions {
    bool WizardMode = false;  // run mode 2: the first step, then Back/Next
    std::string OutputFolder; // wizard mode: the folder the first step shows
    // Wizard mode: chooses, checks, stores and applies a new output folder (see
    // TOutputFolderChooser); without one the folder is shown only.
    TOutputFolderChooser ChooseOutputFolder;
    // Takes the dialog's settings as the start values of new jobs ("Save as default", whatever
    // the dialog's answer); none: the button does nothing.
    std::function<void(const TEditSettings&)> SaveAsDefault;
    // The profile editor behind the Settings button (over the same catalogue); none hides it.
    TProfileEditing* ProfileEditing = nullptr;
};

// Shows the dialog modally over parent for record, whose input probe has open (it must stay open
// until the call returns), with the profile lists of catalogue. True when the user pressed Finish
// with sound settings: record then holds the edited job (its output name kept), and the caller
// rebuilds the job's engine task from it. False on Cancel: record is unchanged.
bool EditJob(QWidget* parent, TOutFileSet& record, TAVProbe& probe, TProfileCatalogue& catalogue,
             const TEditJobOptions& options = {});

} // namespace lumavid

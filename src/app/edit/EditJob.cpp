/*
 * Builds a new dialog for each call, gives it the options and the probe, and loads record through
 * InitOptions. Only an accepted dialog reaches SaveOptions, whose result replaces record as a
 * whole.
 */
#include "app/edit/EditJob.h"

namespace lumavid {

bool EditJob(QWidget* parent, TOutFileSet& record, TAVProbe& probe, TProfileCatalogue& catalogue,
             const TEditJobOptions& options) {
    TfrmOption dialog(catalogue, options.WizardMode, parent);
    dialog.SetOutputFolder(options.OutputFolder);
    dialog.SetOutputFolderChooser(options.ChooseOutputFolder);
    dialog.SetDefaultsSaver(options.SaveAsDefault);
    if (options.ProfileEditing) dialog.SetProfileEditing(*options.ProfileEditing);
    dialog.SetAVProbe(&probe);
    dialog.InitOptions(record);
    if (dialog.exec() != QDialog::Accepted) return false;
    record = dialog.SaveOptions();
    return true;
}

} // namespace lumavid

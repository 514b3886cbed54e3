// The main window's realtime previews and snapshot controls.

#include "app/MainFrm.h"
#include "app/SnapshotCommands.h"
#include "preview/realtime/MergePreview.h"
#include "preview/realtime/RealtimePreview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTabWidget>

namespace lumavid {

// The tabs and the merge picture are fed by whoever runs the engines: AttachTasks before a
// conversion run starts, SetEnabled from chbRealtimePreview, MergePreview().PreviewBitmap from
// the merge engine's OnPreviewBitmap. The snapshot button takes its picture from the player.
void TfrmMain::InitPreviews() {
    TMainControls& c = *FControls;
    FRealtimePreview = new TRealtimePreview(c.PageControlFPreview, c.gbRealtimePreview, this);
    FMergePreview = std::make_unique<TMergePreview>(c.ImageMerge);
    FSnapshotCommands = new TSnapshotCommands(*this);
    connect(c.chbRealtimePreview1, &QCheckBox::toggled, c.gbRealtimePreview1, &QWidget::setVisible);
}

} // namespace lumavid

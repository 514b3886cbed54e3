#pragma once

#include "app/preview/PreviewGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace lumavid {

class TFilesModel;
class TPictureView;
class TPreviewGroup;

// The header strip: the banner "HFimage" at its designed size against the right edge, the rest
// filled with the banner's left-edge colour. The Add, Edit and Options buttons sit on it.
class THeaderPanel : public QWidget {
public:
    explicit THeaderPanel(QWidget* parent);
    static constexpr int Height = 70;
    // The least size of its buttons; a longer caption widens its button.
    static constexpr int ButtonWidth = 59;
    static constexpr int ButtonHeight = 56;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap FBanner;
};

// The controls of the main window, created as children of the central widget. The window, its
// layout and the classes that implement the commands reach the controls through this record.
// Buttons of commands that are implemented elsewhere start disabled.
struct TMainControls {
    explicit TMainControls(QWidget* central);

    // Gives the header buttons their pictures and places them side by side, each as wide as its
    // caption needs; again whenever the captions change.
    void PlaceHeaderButtons();

    // Header with the three buttons, each a picture over its caption.
    THeaderPanel* pnlHeader;
    QToolButton* btnAdd;
    QToolButton* btnEdit;
    QToolButton* btnOptions;

    // List panel: the file list, the picture and hint shown while the list is empty, the list
    // buttons and the merge controls.
    QWidget* pnlList;
    QTableView* lvFiles;
    TFilesModel* FilesModel; // views the job list
    QWidget* pnlImage1;
    QLabel* Image1;
    QLabel* lblDropHint;     // what to do first
    QLabel* lblDropHintMore; // what comes next, by run mode
    QPushButton* btnRemove;
    QPushButton* btnClear;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* btnRename;
    QCheckBox* chkMergeAll;
    QComboBox* cbxMergeAll;

    // Profile panel (standard mode only).
    QWidget* pnlProfile;
    QLabel* lblProfile;
    QComboBox* cbxProfile1;
    QComboBox* cbxProfile2;
    QPushButton* btnSettings;
    QLabel* lblOutput;
    QLineEdit* edOutPath; // read-only; its text is the output folder
    QAction* edOutPathButton;
    QPushButton* btnOpenFolder;

    // Preview player group.
    TPreviewGroup* PreviewGroup;

    // Realtime preview of the conversion engine (shown while converting) and of the merge engine
    // (shown while merging); both take the place of the preview player group.
    QGroupBox* gbFramePreview;
    QCheckBox* chbRealtimePreview;
    QGroupBox* gbRealtimePreview;
    QTabWidget* PageControlFPreview;
    QGroupBox* gbFramePreview1;
    QCheckBox* chbRealtimePreview1;
    QGroupBox* gbRealtimePreview1;
    TPictureView* ImageMerge; // hidden until the merge's first picture

    // Conversion buttons.
    QPushButton* btnStart;
    QPushButton* btnStop;
    QPushButton* btnPause;
    QPushButton* btnResume;

private:
    void BuildHeader(QWidget* central);
    void BuildList(QWidget* central);
    void BuildProfilePanel(QWidget* central);
    void BuildPreview(QWidget* central);
    void BuildFramePreviews(QWidget* central);
    void BuildConversionButtons(QWidget* central);
};

} // namespace lumavid

#pragma once

// The controls of the edit dialog "Output settings", created as children of the dialog. The
// dialog's classes reach them through this record.

#include "preview/widget/PictureView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <cstdint>
#include <string_view>
#include <QToolButton>
#include <cstdint>

namespace lumavid {

// Shows a colour as the button's face.
void SetColorSwatch(QPushButton* button, std::uint32_t color);

enum TOptionPage { opTrim, opNorm, opCropPad, opFilter, opAddTextImage, opOthers, opFileInfo };

struct TOptionControls {
    explicit TOptionControls(QWidget* owner);

    // First step: input, profile and (wizard mode) output folder.
    QWidget* pnlFirstStep;
    QLabel* lblInputfile;
    QLineEdit* edtInputfile;
    QLabel* lblProfile;
    QComboBox* cbxProfile1;
    QComboBox* cbxProfile2;
    QPushButton* btnSettings; // opens the profile editor; hidden while there is none
    QLabel* lblOutput;
    QLineEdit* edOutPath;
    QAction* edOutPathButton;

    QTabWidget* PageControl;

    // 0 Trim
    QGroupBox* gbTrim;
    TPictureView* imgPreview;
    QSlider* trcPreview;
    QLabel* lblPTS;
    QToolButton* btnPreviousKeyFrame;
    QToolButton* btnPreviousFrame;
    QToolButton* btnNextFrame;
    QToolButton* btnNextKeyFrame;
    QPushButton* btnStartTime;
    QLineEdit* edtStartTime;
    QPushButton* btnEndTime;
    QLineEdit* edtEndTime;
    QCheckBox* chkCutClip;
    QLabel* lblTrimNote; // why the clip cannot be set, when it cannot

    // 1 Norm
    QGroupBox* grpNorm;
    QButtonGroup* NormButtons;
    QGroupBox* grpAspectRatio;
    QButtonGroup* AspectButtons;
    QGroupBox* gbAudioVolume;
    QCheckBox* chkAudioVolume;
    QLineEdit* edtAudioVolume;

    // 2 Crop & Pad
    QGroupBox* gbCrop;
    QCheckBox* chkCrop;
    QLineEdit *edtCropTop, *edtCropBottom, *edtCropLeft, *edtCropRight;
    QGroupBox* gbPad;
    QCheckBox* chkPad;
    QLineEdit *edtPadTop, *edtPadBottom, *edtPadLeft, *edtPadRight;
    QList<QLabel*> lblTop, lblBottom, lblLeft, lblRight; // of crop, pad, image and text
    TPictureView* imgCropPreview;

    // 3 Filter
    QGroupBox* gbFilter;
    QCheckBox *chkVertFlip, *chkHoriFlip, *chkNegate;
    QCheckBox* chkScale;
    QLineEdit* edtScale;
    QCheckBox* chkRotate;
    QLineEdit* edtRotate;
    QCheckBox* chkSetPTS; // the speed pair is kept but not shown
    QLineEdit* edtSetPTS;

    // 4 Add Text & Image
    QGroupBox* gbImage;
    QCheckBox* chkAddImage;
    QLabel* lblImageFile;
    QLineEdit* edtImageFile; // read only
    QPushButton* btnAddImageBrowse;
    QSpinBox *sEdAddImageLeft, *sEdAddImageTop;
    QLabel* lblTransparentColor;
    QPushButton* btnTransparentColor;
    QLabel* lblAlphaBlendValue;
    QSpinBox* ImageOpacity;
    QLabel* lblAlphaBendDescription;
    QGroupBox* gbText;
    QCheckBox* chkAddTxt;
    QLineEdit* edtDelphiHookTxt;
    QPushButton* btnAddTextFont;
    QPushButton* btnTextColor; // the font's colour (the font chooser has none)
    QSpinBox *sEdAddTextLeft, *sEdAddTextTop;
    QLabel* lblFontNote; // the font that is used in place of one not installed
    TPictureView* imgOverlayPreview;

    // 5 Others
    QGroupBox* gbOther;
    QCheckBox* chkCopyTimestamp;
    QCheckBox* chkCopyFittingStreams;
    QCheckBox* chkNormaliseLoudness;
    QComboBox* cbxLoudnessTarget; // item data: the target in LUFS
    QLabel* lblTargetSize;
    QLineEdit* edtTargetSize; // megabytes of 1,000,000 bytes; empty: no target
    QCheckBox* chkQualityTarget;
    QDoubleSpinBox* sEdQualityTarget; // the SSIM the video is coded to

    // 6 File Info
    QLabel* lblInputFileInfo;
    QPlainTextEdit* mmoAVFileInfo;

    // Bottom row.
    QPushButton* btnSaveAsDefault;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    QWidget* BuildFirstStep(QWidget* owner);
    QWidget* BuildTrimPage();
    QWidget* BuildNormPage();
    QWidget* BuildCropPadPage();
    QWidget* BuildFilterPage();
    QWidget* BuildOverlayPage();
    QWidget* BuildOthersPage();
    QWidget* BuildFileInfoPage();
    QWidget* BuildButtons(QWidget* owner);
    // A box with its enabling check and the four side edits (top, bottom, left, right).
    QGroupBox* BuildSides(QCheckBox*& check, QLineEdit*& top, QLineEdit*& bottom, QLineEdit*& left,
                          QLineEdit*& right);
    // A row with Left and Top labels before two position edits.
    QWidget* BuildPosition(QSpinBox*& left, QSpinBox*& top);
};

// The edit dialog's text of key in the program's language.
QString EditText(std::string_view key);
// A time in µs as the dialog shows it: "00:01:02.345".
QString TimeText(std::int64_t microseconds);

} // namespace lumavid

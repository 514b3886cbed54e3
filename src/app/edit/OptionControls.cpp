/*
 * Creates and lays out the widgets of the output settings dialog and keeps pointers to them for
 * other code to fill and connect. The constructor stacks the first step, the tab pages and the
 * button row from top to bottom, one Build method for each part. Most captions start empty and are
 * set later, so labels that share a caption, such as those for left and top, are gathered in lists
 * as the pages are built. The Qt parents own the widgets; the pointers here only refer to them.
 */
#include "app/edit/OptionControls.h"

#include "core/jobs/JobRecord.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>
#include <climits>

namespace lumavid {

namespace {

QSpinBox* PositionEdit(QWidget* parent) {
    auto* edit = new QSpinBox(parent);
    // A new QSpinBox allows 0 to 99 only and would clamp a position such as -20 or 640 when it is
    // set.
    edit->setRange(INT_MIN, INT_MAX); // any integer
    edit->setMinimumWidth(70);
    return edit;
}

// Crop and pad sizes: digits only, typed or pasted.
QLineEdit* SizeEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // Nine digits are at most 999999999, which fits a 32-bit int; a tenth could overflow it. The
    // empty text is accepted too. The validator checks what the user enters, not what code passes
    // to setText.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
    edit->setMaximumWidth(80);
    return edit;
}

// Fills box with one radio button per caption and returns their group. A button's id is its place
// in captions, so reordering a caption list changes what checkedId() means to its readers. No
// button is checked at first, and checkedId() is then -1.
QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& captions) {
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions[i], box);
        // Without an explicit id the group would hand out negative ones of its own, starting at
        // -2.
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    layout->addStretch();
    return group;
}

// The dialog's previews are never squeezed below a readable size.
TPictureView* PreviewPicture(QWidget* page) {
    auto* view = new TPictureView(page);
    view->setMinimumSize(240, 135);
    return view;
}

// The icon comes from the parent's style, so it follows the platform's look. The button has no
// text of its own.
QToolButton* StepButton(QWidget* parent, QStyle::StandardPixmap icon) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    return button;
}

} // namespace

// Shows color as the button's background. The lowest byte is red, so 0x000080FF gives rgb(255,
// 128, 0); the top byte is ignored.
void SetColorSwatch(QPushButton* button, std::uint32_t color) {
    // 0x00BBGGRR, as the records keep colours
    button->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3)")
                              .arg(color & 0xFF)
                              .arg((color >> 8) & 0xFF)
                              .arg((color >> 16) & 0xFF));
}

// The order of the addTab calls fixes the tab indexes: trim is 0, crop and pad 2, overlay 4, file
// information 6. The titles start empty. The order of building also fixes the order of the shared
// label lists: crop, pad, image, text.
TOptionControls::TOptionControls(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->addWidget(BuildFirstStep(owner));
    PageControl = new QTabWidget(owner);
    PageControl->addTab(BuildTrimPage(), {});
    PageControl->addTab(BuildNormPage(), {});
    PageControl->addTab(BuildCropPadPage(), {});
    PageControl->addTab(BuildFilterPage(), {});
    PageControl->addTab(BuildOverlayPage(), {});
    PageControl->addTab(BuildOthersPage(), {});
    PageControl->addTab(BuildFileInfoPage(), {});
    // The stretch gives all spare height to the pages; the first step and the button row keep
    // their own.
    layout->addWidget(PageControl, 1);
    layout->addWidget(BuildButtons(owner));
}

// Builds the rows for input file, profile and output folder. It is a widget of its own above the
// tabs, so it can be shown or hidden as a whole.
QWidget* TOptionControls::BuildFirstStep(QWidget* owner) {
    pnlFirstStep = new QWidget(owner);
    auto* grid = new QGridLayout(pnlFirstStep);
    grid->setContentsMargins(0, 0, 0, 0);
    lblInputfile = new QLabel(pnlFirstStep);
    edtInputfile = new QLineEdit(pnlFirstStep);
    edtInputfile->setReadOnly(true);
    lblProfile = new QLabel(pnlFirstStep);
    cbxProfile1 = new QComboBox(pnlFirstStep);
    cbxProfile2 = new QComboBox(pnlFirstStep);
    cbxProfile1->setIconSize(QSize(24, 24));
    cbxProfile2->setIconSize(QSize(24, 24));
    btnSettings = new QPushButton(pnlFirstStep);
    // Hidden until there is a profile editor for it to open.
    btnSettings->hide();
    lblOutput = new QLabel(pnlFirstStep);
    edOutPath = new QLineEdit(pnlFirstStep);
    edOutPath->setReadOnly(true);
    // The action appears as a small button inside the right end of the field and belongs to the
    // field. It still reacts to clicks although the field is read-only.
    edOutPathButton = edOutPath->addAction(owner->style()->standardIcon(QStyle::SP_DirIcon),
                                           QLineEdit::TrailingPosition);
    edOutPathButton->setVisible(false); // shown once someone chooses the folders
    auto* profiles = new QHBoxLayout;
    // Spare width is shared one part to the first list and two to the second; the button gets
    // none.
    profiles->addWidget(cbxProfile1, 1);
    profiles->addWidget(cbxProfile2, 2);
    profiles->addWidget(btnSettings);
    // With a buddy, a mnemonic in the label's caption moves the focus to the field: Alt+P for a
    // caption with &P. A caption without an ampersand has no such key.
    lblInputfile->setBuddy(edtInputfile);
    lblProfile->setBuddy(cbxProfile1);
    lblOutput->setBuddy(edOutPath);
    grid->addWidget(lblInputfile, 0, 0);
    grid->addWidget(edtInputfile, 0, 1);
    grid->addWidget(lblProfile, 1, 0);
    grid->addLayout(profiles, 1, 1);
    grid->addWidget(lblOutput, 2, 0);
    grid->addWidget(edOutPath, 2, 1);
    return pnlFirstStep;
}

// Builds the preview with its position row and the trim box. TCompareArea later puts a stack in
// the picture's place and inserts its own row two items further on, so the page needs a box layout
// in which the position row directly follows the picture.
QWidget* TOptionControls::BuildTrimPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    imgPreview = PreviewPicture(page);
    layout->addWidget(imgPreview, 1);
    auto* position = new QHBoxLayout;
    btnPreviousKeyFrame = StepButton(page, QStyle::SP_MediaSkipBackward);
    btnPreviousFrame = StepButton(page, QStyle::SP_MediaSeekBackward);
    trcPreview = new QSlider(Qt::Horizontal, page);
    btnNextFrame = StepButton(page, QStyle::SP_MediaSeekForward);
    btnNextKeyFrame = StepButton(page, QStyle::SP_MediaSkipForward);
    lblPTS = new QLabel(page);
    // A minimum width keeps the slider from changing length with each new text, as long as the
    // text fits.
    lblPTS->setMinimumWidth(130);
    // Only the slider stretches; the step buttons and the label keep their natural width.
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnPreviousKeyFrame, btnPreviousFrame, trcPreview,
                                         btnNextFrame, btnNextKeyFrame, lblPTS})
        position->addWidget(w, w == trcPreview ? 1 : 0);
    layout->addLayout(position);
    gbTrim = new QGroupBox(page);
    auto* clip = new QGridLayout(gbTrim);
    btnStartTime = new QPushButton(gbTrim);
    edtStartTime = new QLineEdit(gbTrim);
    btnEndTime = new QPushButton(gbTrim);
    edtEndTime = new QLineEdit(gbTrim);
    for (QLineEdit* edit : {edtStartTime, edtEndTime}) {
        // Read-only stops typing but not setText, so code can still fill in the times.
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
    }
    chkCutClip = new QCheckBox(gbTrim);
    lblTrimNote = new QLabel(gbTrim);
    lblTrimNote->setWordWrap(true);
    lblTrimNote->setStyleSheet(QStringLiteral("color: #a00000"));
    clip->addWidget(btnStartTime, 0, 0);
    clip->addWidget(edtStartTime, 0, 1);
    clip->addWidget(btnEndTime, 0, 2);
    clip->addWidget(edtEndTime, 0, 3);
    clip->addWidget(chkCutClip, 0, 4);
    // The note spans all five columns under the controls and wraps, so a long text does not widen
    // the dialog.
    clip->addWidget(lblTrimNote, 1, 0, 1, 5);
    layout->addWidget(gbTrim);
    return page;
}

// Builds the choices of norm and aspect ratio and the volume box. The captions are fixed here, and
// readers get the choice as an id: PAL is 1 in NormButtons and 16:9 is 2 in AspectButtons.
QWidget* TOptionControls::BuildNormPage() {
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    grpNorm = new QGroupBox(page);
    NormButtons = RadioGroup(grpNorm, {"Original", "PAL", "NTSC"});
    grpAspectRatio = new QGroupBox(page);
    AspectButtons = RadioGroup(grpAspectRatio, {"Original", "4:3", "16:9", "37:20", "47:20"});
    gbAudioVolume = new QGroupBox(page);
    auto* volume = new QHBoxLayout(gbAudioVolume);
    chkAudioVolume = new QCheckBox(gbAudioVolume);
    edtAudioVolume = new QLineEdit(gbAudioVolume);
    edtAudioVolume->setPlaceholderText(QStringLiteral("256=normal"));
    edtAudioVolume->setToolTip(QStringLiteral("256=normal"));
    edtAudioVolume->setMaximumWidth(100);
    volume->addWidget(chkAudioVolume);
    volume->addWidget(edtAudioVolume);
    volume->addWidget(new QLabel(QStringLiteral("256=normal"), gbAudioVolume));
    volume->addStretch();
    layout->addWidget(grpNorm, 0, 0);
    layout->addWidget(grpAspectRatio, 0, 1);
    layout->addWidget(gbAudioVolume, 1, 0, 1, 2);
    // The empty row 2 takes the spare height and keeps the boxes at the top.
    layout->setRowStretch(2, 1);
    return page;
}

// Builds one box with a check box and four size fields, used for both crop and pad. The parameters
// are references to the caller's pointers, because the widgets are created here and the members
// have to receive them. The labels are appended to the shared lists: crop's come first, then
// pad's.
QGroupBox* TOptionControls::BuildSides(QCheckBox*& check, QLineEdit*& top, QLineEdit*& bottom,
                                       QLineEdit*& left, QLineEdit*& right) {
    auto* box = new QGroupBox;
    auto* grid = new QGridLayout(box);
    check = new QCheckBox(box);
    grid->addWidget(check, 0, 0, 1, 4);
    // Each entry pairs a label list with the address of the field pointer to set, so one loop
    // serves all four sides.
    const std::pair<QList<QLabel*>*, QLineEdit**> sides[] = {
        {&lblTop, &top}, {&lblBottom, &bottom}, {&lblLeft, &left}, {&lblRight, &right}};
    int i = 0;
    for (auto [labels, edit] : sides) {
        auto* label = new QLabel(box);
        labels->append(label);
        *edit = SizeEdit(box);
        label->setBuddy(*edit);
        // Row 0 holds the check box. Top (i = 0) goes to row 1, columns 0 and 1; bottom (1) to row
        // 1, columns 2 and 3; left (2) to row 2, columns 0 and 1; right (3) to row 2, columns 2
        // and 3.
        grid->addWidget(label, 1 + i / 2, (i % 2) * 2);
        grid->addWidget(*edit, 1 + i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    return box;
}

QWidget* TOptionControls::BuildCropPadPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* boxes = new QVBoxLayout;
    // Crop is built before pad, so its labels are at index 0 of the four lists and pad's at index
    // 1.
    gbCrop = BuildSides(chkCrop, edtCropTop, edtCropBottom, edtCropLeft, edtCropRight);
    gbPad = BuildSides(chkPad, edtPadTop, edtPadBottom, edtPadLeft, edtPadRight);
    boxes->addWidget(gbCrop);
    boxes->addWidget(gbPad);
    boxes->addStretch();
    // BuildSides makes its boxes without a parent; joining the page's layout makes them children
    // of the page, which then owns them.
    layout->addLayout(boxes);
    imgCropPreview = PreviewPicture(page);
    layout->addWidget(imgCropPreview, 1);
    return page;
}

QWidget* TOptionControls::BuildFilterPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    gbFilter = new QGroupBox(page);
    auto* grid = new QGridLayout(gbFilter);
    chkVertFlip = new QCheckBox(gbFilter);
    chkHoriFlip = new QCheckBox(gbFilter);
    chkNegate = new QCheckBox(gbFilter);
    chkScale = new QCheckBox(gbFilter);
    edtScale = new QLineEdit(gbFilter);
    chkRotate = new QCheckBox(gbFilter);
    edtRotate = new QLineEdit(gbFilter);
    chkSetPTS = new QCheckBox(gbFilter);
    edtSetPTS = new QLineEdit(gbFilter);
    // These two are in no cell of the grid. Without hide() they would appear over the other
    // controls in the corner of the box; their pointers stay valid for code that uses them.
    chkSetPTS->hide();
    edtSetPTS->hide();
    grid->addWidget(chkVertFlip, 0, 0);
    grid->addWidget(chkHoriFlip, 1, 0);
    grid->addWidget(chkNegate, 2, 0);
    grid->addWidget(chkScale, 3, 0);
    grid->addWidget(edtScale, 3, 1);
    grid->addWidget(chkRotate, 4, 0);
    grid->addWidget(edtRotate, 4, 1);
    // The empty third column takes the spare width, so the fields stay next to their check boxes.
    grid->setColumnStretch(2, 1);
    layout->addWidget(gbFilter);
    layout->addStretch();
    return page;
}

// Builds a row with a left and a top position, used for the image and for the text. Its labels
// join the same lists as those of the crop and pad sides, so one pass over lblLeft or lblTop
// captions them all.
QWidget* TOptionControls::BuildPosition(QSpinBox*& left, QSpinBox*& top) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // Without margins the row lines up with the other cells of the grid it is placed in.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* leftLabel = new QLabel(row);
    auto* topLabel = new QLabel(row);
    lblLeft.append(leftLabel);
    lblTop.append(topLabel);
    left = PositionEdit(row);
    top = PositionEdit(row);
    leftLabel->setBuddy(left);
    topLabel->setBuddy(top);
    layout->addWidget(leftLabel);
    layout->addWidget(left);
    layout->addWidget(topLabel);
    layout->addWidget(top);
    layout->addStretch();
    return row;
}

// Builds the image and text boxes with a preview beside them. The image position is built before
// the text position, so their labels are at index 2 and 3 of lblLeft and lblTop, after those of
// crop and pad.
QWidget* TOptionControls::BuildOverlayPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* boxes = new QVBoxLayout;
    gbImage = new QGroupBox(page);
    auto* image = new QGridLayout(gbImage);
    chkAddImage = new QCheckBox(gbImage);
    lblImageFile = new QLabel(gbImage);
    edtImageFile = new QLineEdit(gbImage);
    edtImageFile->setReadOnly(true);
    btnAddImageBrowse = new QPushButton(gbImage);
    lblTransparentColor = new QLabel(gbImage);
    btnTransparentColor = new QPushButton(gbImage);
    btnTransparentColor->setMinimumWidth(60);
    lblAlphaBlendValue = new QLabel(gbImage);
    ImageOpacity = new QSpinBox(gbImage);
    // The spin box's own upper limit of 99 would cut off higher opacities; 255 is the largest
    // value of a byte.
    ImageOpacity->setRange(0, 255);
    lblAlphaBendDescription = new QLabel(gbImage);
    lblAlphaBendDescription->setWordWrap(true);
    lblImageFile->setBuddy(edtImageFile);
    lblTransparentColor->setBuddy(btnTransparentColor);
    lblAlphaBlendValue->setBuddy(ImageOpacity);
    image->addWidget(chkAddImage, 0, 0, 1, 3);
    image->addWidget(lblImageFile, 1, 0);
    image->addWidget(edtImageFile, 1, 1);
    image->addWidget(btnAddImageBrowse, 1, 2);
    image->addWidget(BuildPosition(sEdAddImageLeft, sEdAddImageTop), 2, 0, 1, 3);
    image->addWidget(lblTransparentColor, 3, 0);
    image->addWidget(btnTransparentColor, 3, 1, Qt::AlignLeft);
    image->addWidget(lblAlphaBlendValue, 4, 0);
    auto* alpha = new QHBoxLayout;
    alpha->setSpacing(5);
    alpha->addWidget(ImageOpacity);
    alpha->addWidget(lblAlphaBendDescription, 1);
    image->addLayout(alpha, 4, 1, 1, 2);
    gbText = new QGroupBox(page);
    auto* text = new QGridLayout(gbText);
    chkAddTxt = new QCheckBox(gbText);
    edtDelphiHookTxt = new QLineEdit(gbText);
    btnAddTextFont = new QPushButton(gbText);
    btnTextColor = new QPushButton(gbText);
    btnTextColor->setMinimumWidth(40);
    lblFontNote = new QLabel(gbText);
    lblFontNote->setWordWrap(true);
    text->addWidget(chkAddTxt, 0, 0, 1, 3);
    text->addWidget(edtDelphiHookTxt, 1, 0);
    text->addWidget(btnAddTextFont, 1, 1);
    text->addWidget(btnTextColor, 1, 2);
    text->addWidget(BuildPosition(sEdAddTextLeft, sEdAddTextTop), 2, 0, 1, 3);
    text->addWidget(lblFontNote, 3, 0, 1, 3);
    boxes->addWidget(gbImage);
    boxes->addWidget(gbText);
    boxes->addStretch();
    // The boxes and the preview share the spare width three to two.
    layout->addLayout(boxes, 3);
    imgOverlayPreview = PreviewPicture(page);
    layout->addWidget(imgOverlayPreview, 2);
    return page;
}

QWidget* TOptionControls::BuildOthersPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    gbOther = new QGroupBox(page);
    auto* box = new QVBoxLayout(gbOther);
    chkCopyTimestamp = new QCheckBox(gbOther);
    box->addWidget(chkCopyTimestamp);
    chkCopyFittingStreams = new QCheckBox(gbOther);
    box->addWidget(chkCopyFittingStreams);
    auto* loudness = new QHBoxLayout;
    chkNormaliseLoudness = new QCheckBox(gbOther);
    cbxLoudnessTarget = new QComboBox(gbOther);
    // The number is stored as the item's data, so currentData() gives the target whatever the
    // caption says. The default target is added first and is therefore the one selected at the
    // start.
    for (const int target : {kDefaultLoudnessTarget, kBroadcastLoudnessTarget})
        cbxLoudnessTarget->addItem({}, target); // texts set with the language
    loudness->addWidget(chkNormaliseLoudness);
    loudness->addWidget(cbxLoudnessTarget);
    loudness->addStretch();
    box->addLayout(loudness);
    auto* targetSize = new QHBoxLayout;
    lblTargetSize = new QLabel(gbOther);
    edtTargetSize = new QLineEdit(gbOther);
    // Accepts 700, 4.5, 4,5 and .5 as well as the empty text, but no sign. Since both the point
    // and the comma pass, the code that reads the field has to understand either.
    edtTargetSize->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}([.,][0-9]{0,6})?")), edtTargetSize));
    // Room for about 12 digits in the field's font: with a zero 8 pixels wide, 96 pixels.
    edtTargetSize->setMaximumWidth(edtTargetSize->fontMetrics().horizontalAdvance('0') * 12);
    lblTargetSize->setBuddy(edtTargetSize);
    targetSize->addWidget(lblTargetSize);
    targetSize->addWidget(edtTargetSize);
    targetSize->addStretch();
    box->addLayout(targetSize);
    auto* quality = new QHBoxLayout;
    chkQualityTarget = new QCheckBox(gbOther);
    sEdQualityTarget = new QDoubleSpinBox(gbOther);
    // With the usual two decimals the upper limit 0.999 would be rounded to 1.00, and steps of
    // 0.005 could not be held.
    sEdQualityTarget->setDecimals(3);
    sEdQualityTarget->setRange(0.5, 0.999);
    sEdQualityTarget->setSingleStep(0.005);
    quality->addWidget(chkQualityTarget);
    quality->addWidget(sEdQualityTarget);
    quality->addStretch();
    box->addLayout(quality);
    layout->addWidget(gbOther);
    layout->addStretch();
    return page;
}

QWidget* TOptionControls::BuildFileInfoPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    lblInputFileInfo = new QLabel(page);
    mmoAVFileInfo = new QPlainTextEdit(page);
    mmoAVFileInfo->setReadOnly(true);
    // Long lines scroll sideways instead of wrapping, so each line of the information stays one
    // line. The text can still be selected and copied.
    mmoAVFileInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblInputFileInfo->setBuddy(mmoAVFileInfo);
    layout->addWidget(lblInputFileInfo);
    layout->addWidget(mmoAVFileInfo, 1);
    return page;
}

// Creates the buttons for both ways of running the dialog, Back and Next included, whichever mode
// is in use. The stretch keeps the save button at the left and pushes the others to the right.
QWidget* TOptionControls::BuildButtons(QWidget* owner) {
    auto* row = new QWidget(owner);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    btnSaveAsDefault = new QPushButton(row);
    btnBack = new QPushButton(row);
    btnNext = new QPushButton(row);
    btnOk = new QPushButton(row);
    btnCancel = new QPushButton(row);
    // Enter in a field presses this button. While another push button of the dialog has the focus,
    // Enter presses that one instead.
    btnOk->setDefault(true);
    layout->addWidget(btnSaveAsDefault);
    layout->addStretch();
    for (QPushButton* button : {btnBack, btnNext, btnOk, btnCancel})
        layout->addWidget(button);
    return row;
}

} // namespace lumavid

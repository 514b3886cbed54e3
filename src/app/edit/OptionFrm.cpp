// TfrmOption: creation, the settings pages and the buttons. The preview and the clip range are in
// OptionFrmPreview.cpp, the texts in OptionFrmLanguage.cpp.

#include "app/edit/OptionFrm.h"

#include "app/edit/CompareArea.h"
#include "app/edit/OptionControls.h"
#include "app/edit/SettingBindings.h"
#include "app/profiles/ProfileEditing.h"
#include "app/profiles/ProfileSelectors.h"
#include "app/profiles/Settings.h"
#include "app/run/FrameOverlay.h"
#include "app/run/OverlayPainter.h"
#include "app/ui/Messages.h"
#include "app/ui/PageKeys.h"
#include "base/TextParse.h"
#include "core/profiles/ProfileOptions.h"
#include "core/settings/Language.h"
#include "engine/options/EncoderName.h"
#include "engine/picture/ImageReader.h"
#include "engine/probe/AVProbe.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <cmath>

namespace lumavid {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// Alpha is dropped: only the three 0 to 255 channels are carried over, so the narrowing casts lose
// nothing.
TColor ColorOf(const QColor& c) {
    return MakeColor(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

// Packs the four font flags into one value, so a bold italic font gives fsBold | fsItalic.
// QFont::bold() is true for weights above Medium, so a demi-bold font is stored as bold as well.
TFontStyles StyleOf(const QFont& font) {
    return TFontStyles((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                       (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
}

// The image filter of the file chooser, in the chooser's own notation.
const QString kImageFilter = QStringLiteral(
    "All Images (*.bmp *.jpeg *.jpg *.jpe *.gif *.png *.tif *.tiff *.xpm);;Bitmaps (*.bmp);;"
    "JPEG (*.jpg *.jpeg *.jpe);;GIF (*.gif);;PNG (*.png);;TIFF (*.tif *.tiff);;XPM (*.xpm);;"
    "All Files (*)");

} // namespace

// FControls is built in the initialiser list because every step of the body works on its widgets.
// The selectors and the binding table come before the signal connections, and ApplyLayout() runs
// last because it measures the page captions.
TfrmOption::TfrmOption(TProfileCatalogue& catalogue, bool wizardMode, QWidget* parent)
    : QDialog(parent), FControls(std::make_unique<TOptionControls>(this)), FWizardMode(wizardMode) {
    setModal(true);
    FProfileSelectors = std::make_unique<TProfileSelectors>(FControls->cbxProfile1,
                                                            FControls->cbxProfile2, catalogue);
    FSettingBindings = SettingBindings();
    UpdateLanguage();
    Connect();
    ConnectPreview();
    ConnectOverlay();
    FControls->PageControl->setCurrentIndex(opTrim);
    AddPageKeys(*this, *FControls->PageControl);
    // setCurrentIndex() emits currentChanged only when the index really changes, so the button's
    // starting state is set here and not left to that handler.
    FControls->btnSaveAsDefault->setVisible(false);
    ResetPreview();
    // The compare area gets a function, not a finished request, so each request is built from the
    // controls as they stand when it is asked for.
    FCompare = std::make_unique<TCompareArea>(*FControls, [this] { return CompareRequest(); });
    // QDialog emits finished after accept() as well as after reject(), so OK and Cancel both reach
    // Stop().
    connect(this, &QDialog::finished, FCompare.get(), &TCompareArea::Stop);
    ApplyLayout();
}

// Defaulted here and not in the header: the unique_ptr members need the complete types of the
// controls, selectors and compare area to delete them, and the header only declares those types.
TfrmOption::~TfrmOption() = default;

void TfrmOption::Connect() {
    TOptionControls& c = *FControls;
    connect(c.btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Cancel goes straight to reject() with no check. Edited values stay in the controls until
    // InitOptions() loads a record again.
    connect(c.btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(c.btnNext, &QPushButton::clicked, this, &TfrmOption::btnNextClick);
    connect(c.btnBack, &QPushButton::clicked, this, &TfrmOption::btnBackClick);
    connect(c.btnSaveAsDefault, &QPushButton::clicked, this, &TfrmOption::btnSaveAsDefaultClick);
    connect(c.PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        // Pages 1 to 5 offer the button; Trim (0) and File Info (6) do not. The test relies on the
        // order of TOptionPage, and ApplyLayout() applies the same range, so change both together.
        FControls->btnSaveAsDefault->setVisible(page >= opNorm && page <= opOthers);
    });
    connect(c.edOutPathButton, &QAction::triggered, this, &TfrmOption::edOutPathButtonClick);
    // One slot serves all eight boxes and recomputes every dependent edit. The image and text
    // boxes are missing here because ConnectOverlay() gives them a handler that also redraws the
    // preview.
    for (QCheckBox* box : {c.chkAudioVolume, c.chkCrop, c.chkPad, c.chkScale, c.chkRotate,
                           c.chkSetPTS, c.chkNormaliseLoudness, c.chkQualityTarget})
        connect(box, &QCheckBox::toggled, this, &TfrmOption::UpdateCheckedEdits);
}

// Standard mode shows the input, the profile and the pages at once. Wizard mode shows the input,
// the profile and the output folder first, and the pages after Next.
void TfrmOption::ApplyLayout() {
    TOptionControls& c = *FControls;
    // Three states follow from two flags. Standard mode: firstStep is false, input panel and pages
    // both show. Wizard before Next: panel and Next show. Wizard after Next: pages and Back show.
    const bool firstStep = FWizardMode && !FOnOptionPages;
    c.lblOutput->setVisible(FWizardMode);
    c.edOutPath->setVisible(FWizardMode);
    c.pnlFirstStep->setVisible(!FWizardMode || firstStep);
    c.PageControl->setVisible(!firstStep);
    c.btnBack->setVisible(FWizardMode && FOnOptionPages);
    c.btnNext->setVisible(firstStep);
    const int page = c.PageControl->currentIndex();
    c.btnSaveAsDefault->setVisible(!firstStep && page >= opNorm && page <= opOthers);
    // The designed width, or wider where a language's page captions need it.
    const QMargins margins = layout()->contentsMargins();
    // Measured from the tab bar, so the captions must be set before. A tab bar of 700 with margins
    // of 9 and 9 and a frame width of 1 gives 720, which wins over 680.
    const int pagesWidth = c.PageControl->tabBar()->sizeHint().width() + margins.left() +
                           margins.right() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The width does not depend on the step, so Next and Back change just the height: 210 for the
    // first step, 480 for the wizard's pages, 530 in standard mode, where the input panel stays
    // above the pages.
    resize(std::max(680, pagesWidth), firstStep ? 210 : FWizardMode ? 480 : 530);
}

void TfrmOption::btnNextClick() {
    // A call in the wrong state does nothing. btnOkClick() depends on this, as it calls here in
    // wizard mode without looking which step is shown.
    if (!FWizardMode || FOnOptionPages) return;
    FOnOptionPages = true;
    ApplyLayout();
}

void TfrmOption::btnBackClick() {
    if (!FWizardMode || !FOnOptionPages) return;
    FOnOptionPages = false;
    ApplyLayout();
}

void TfrmOption::showEvent(QShowEvent* event) {
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. They must not throw the user back to the first step or move the dialog.
    if (!event->spontaneous()) {
        // A wizard that is opened again starts at its first step. This comes before the centring
        // because btnBackClick() resizes the dialog, and the position below is computed from the
        // new size.
        if (FWizardMode && FOnOptionPages) btnBackClick();
        if (parentWidget() != nullptr) {
            const QRect main = parentWidget()->window()->frameGeometry();
            // Centres on the parent's top-level window: with its left at 100 and a width of 1200,
            // a dialog 680 wide goes to 100 + 520 / 2 = 360.
            move(main.left() + (main.width() - width()) / 2,
                 main.top() + (main.height() - height()) / 2);
        }
        UpdateOverlayControls();
        // Form() takes the name from FileName and never from this edit, so the shown text is set
        // from the member again at each opening.
        FControls->edtInputfile->setText(Q(FileName));
    }
    QDialog::showEvent(event);
}

// The edit is the only store of the folder: OutputFolder() reads it back from there.
void TfrmOption::SetOutputFolder(const std::string& folder) {
    FControls->edOutPath->setText(Q(folder));
}

void TfrmOption::SetOutputFolderChooser(TOutputFolderChooser chooser) {
    FChooseFolder = std::move(chooser);
    // An empty function hides the button, so the folder can then be changed by SetOutputFolder()
    // alone.
    FControls->edOutPathButton->setVisible(static_cast<bool>(FChooseFolder));
}

// Call this once per dialog, since each call adds another pair of connections. The click handler
// holds editing by reference, hence the lifetime rule in the header.
void TfrmOption::SetProfileEditing(TProfileEditing& editing) {
    FControls->btnSettings->show();
    connect(&editing, &TProfileEditing::ProfileChanged, this,
            [this](const TProfileChange& change) { FProfileSelectors->Follow(change, true); });
    connect(FControls->btnSettings, &QPushButton::clicked, this, [this, &editing] {
        // Both locals start as the dialog's current choice and carry the editor's choice back.
        // When the editor is left without OK, the selectors are not touched here.
        int category = FProfileSelectors->CategoryIndex(), item = FProfileSelectors->ItemIndex();
        if (!ExecProfileEditor(this, editing, category, item)) return;
        // The category goes first because the item index counts within the category's list. An
        // unchanged category is not selected again.
        if (category != FProfileSelectors->CategoryIndex())
            FProfileSelectors->SelectCategory(category);
        FProfileSelectors->SelectItem(item);
    });
}

std::string TfrmOption::OutputFolder() const {
    return S(FControls->edOutPath->text());
}

void TfrmOption::edOutPathButtonClick() {
    if (!FChooseFolder) return;
    // No answer means cancelled or refused and leaves the shown folder as it is. The answer is not
    // checked again, as the chooser has done that.
    if (const auto folder = FChooseFolder(this, OutputFolder())) SetOutputFolder(*folder);
}

// ---- Settings ----------------------------------------------------------------------------------

TSettingBindings TfrmOption::SettingBindings() {
    // c names the controls object itself, which FControls owns. The lambdas below that capture it
    // by reference therefore stay valid after this method returns.
    TOptionControls& c = *FControls;
    using Edit = TEditSettings;
    // Each entry pairs a control with a field for both directions: SetSettings() passes the table
    // to ShowSettings(), Settings() passes it to ReadSettings(). A new setting needs its entry
    // here to be loaded and saved.
    TSettingBindings table = {
        Bind(c.NormButtons, &Edit::Norm),
        Bind(c.AspectButtons, &Edit::AspectRatio),
        Bind(c.chkAudioVolume, &Edit::VolumeOn),
        BindNumber(c.edtAudioVolume, &Edit::Volume), // not a number: 0, which the check refuses
        Bind(c.chkCrop, &Edit::CropOn),
        BindSize(c.edtCropTop, &Edit::CropTop),
        BindSize(c.edtCropBottom, &Edit::CropBottom),
        BindSize(c.edtCropLeft, &Edit::CropLeft),
        BindSize(c.edtCropRight, &Edit::CropRight),
        Bind(c.chkPad, &Edit::PadOn),
        BindSize(c.edtPadTop, &Edit::PadTop),
        BindSize(c.edtPadBottom, &Edit::PadBottom),
        BindSize(c.edtPadLeft, &Edit::PadLeft),
        BindSize(c.edtPadRight, &Edit::PadRight),
        Bind(c.chkVertFlip, &Edit::FlipVertical),
        Bind(c.chkHoriFlip, &Edit::FlipHorizontal),
        Bind(c.chkNegate, &Edit::Negate),
        Bind(c.chkScale, &Edit::ScaleOn),
        Bind(c.edtScale, &Edit::ScaleSize),
        Bind(c.chkRotate, &Edit::RotateOn),
        Bind(c.edtRotate, &Edit::RotateAngle),
        Bind(c.chkSetPTS, &Edit::TimestampsOn),
        Bind(c.edtSetPTS, &Edit::TimestampExpression),
        Bind(c.chkAddImage, &Edit::ImageOverlayOn),
        Bind(c.edtImageFile, &Edit::ImageOverlayFile),
        Bind(c.sEdAddImageLeft, &Edit::ImageOverlayLeft),
        Bind(c.sEdAddImageTop, &Edit::ImageOverlayTop),
        Bind(c.ImageOpacity, &Edit::ImageOpacity),
        Bind(c.chkAddTxt, &Edit::TextOverlayOn),
        Bind(c.edtDelphiHookTxt, &Edit::TextOverlay),
        Bind(c.sEdAddTextLeft, &Edit::TextOverlayLeft),
        Bind(c.sEdAddTextTop, &Edit::TextOverlayTop),
        Bind(c.chkCopyTimestamp, &Edit::CopyTimestamps),
        Bind(c.chkCopyFittingStreams, &Edit::CopyFittingStreams),
        Bind(c.chkNormaliseLoudness, &Edit::NormaliseLoudness),
        Bind(c.chkQualityTarget, &Edit::QualityTargetOn),
        Bind(c.sEdQualityTarget, &Edit::QualityTarget),
    };
    // The fields the dialog holds itself or shows in a form of their own.
    table.push_back({[this](const Edit& s) { FTransparentColor = s.ImageTransparentColor; },
                     [this](Edit& s) { s.ImageTransparentColor = FTransparentColor; }});
    // Loading just stores the font; the controls that show it are updated by ShowTextFont(), which
    // SetSettings() calls once the table is done. The transparent colour works the same way.
    table.push_back({[this](const Edit& s) { FTextFont = s.TextOverlayFont; },
                     [this](Edit& s) { s.TextOverlayFont = FTextFont; }});
    // The target is read from the item's data, not from its text, so the language of the texts
    // does not matter. With no item selected the data is invalid and toInt() gives 0.
    table.push_back({[this](const Edit& s) { ShowLoudnessTarget(s.LoudnessTarget); },
                     [&c](Edit& s) { s.LoudnessTarget = c.cbxLoudnessTarget->currentData().toInt(); }});
    // The edit holds megabytes and the record bytes: 25 in the edit stands for 25,000,000.
    table.push_back(
        {[&c](const Edit& s) { c.edtTargetSize->setText(Q(TargetSizeText(s.TargetSizeBytes))); },
         [&c](Edit& s) { s.TargetSizeBytes = TargetSizeBytesOfText(S(c.edtTargetSize->text())); }});
    return table;
}

void TfrmOption::SetSettings(const TEditSettings& s) {
    {
        // Loading is no change by the user: the overlay boxes' handlers stay quiet.
        const QSignalBlocker imageBlocker(FControls->chkAddImage);
        // The blockers end with this block, so both boxes signal again before the updates below.
        // The other controls are not blocked and may call RefreshOverlay() while they are filled.
        const QSignalBlocker textBlocker(FControls->chkAddTxt);
        ShowSettings(FSettingBindings, s);
    }
    ShowTransparentColor();
    ShowTextFont();
    // These two calls are needed even though boxes have handlers: toggled is not emitted when a
    // box already had the loaded state, and the two overlay boxes were blocked.
    UpdateCheckedEdits();
    UpdateOverlayControls();
}

// Built anew on each call from the controls, FTransparentColor and FTextFont. The values are not
// checked here; that is the work of Check().
TEditSettings TfrmOption::Settings() const {
    return ReadSettings(FSettingBindings);
}

// Disabling an edit keeps its text, so the values of an unticked box are still read by Settings()
// and come back when the box is ticked again.
void TfrmOption::UpdateCheckedEdits() {
    TOptionControls& c = *FControls;
    c.edtAudioVolume->setEnabled(c.chkAudioVolume->isChecked());
    c.cbxLoudnessTarget->setEnabled(c.chkNormaliseLoudness->isChecked());
    c.sEdQualityTarget->setEnabled(c.chkQualityTarget->isChecked());
    for (QLineEdit* e : {c.edtCropTop, c.edtCropBottom, c.edtCropLeft, c.edtCropRight})
        e->setEnabled(c.chkCrop->isChecked());
    for (QLineEdit* e : {c.edtPadTop, c.edtPadBottom, c.edtPadLeft, c.edtPadRight})
        e->setEnabled(c.chkPad->isChecked());
    c.edtScale->setEnabled(c.chkScale->isChecked());
    c.edtRotate->setEnabled(c.chkRotate->isChecked());
    c.edtSetPTS->setEnabled(c.chkSetPTS->isChecked());
}

void TfrmOption::UpdateOverlayControls() {
    TOptionControls& c = *FControls;
    const bool image = c.chkAddImage->isChecked();
    // The list type is spelled out because the widgets have different classes, from which no
    // common element type can be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.edtImageFile, c.btnAddImageBrowse, c.sEdAddImageLeft,
                                         c.sEdAddImageTop, c.btnTransparentColor, c.ImageOpacity})
        w->setEnabled(image);
    const bool text = c.chkAddTxt->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.edtDelphiHookTxt, c.btnAddTextFont, c.btnTextColor,
                                         c.sEdAddTextLeft, c.sEdAddTextTop})
        w->setEnabled(text);
}

// Call after SetAVProbe(), because the clip, the overlays and the compare area depend on the open
// input. The whole record is kept in FRecord, as SaveOptions() builds its result on it.
void TfrmOption::InitOptions(const TOutFileSet& record) {
    FRecord = record;
    const TEditForm form = FormOfRecord(record);
    FileName = form.FileName;
    FControls->edtInputfile->setText(Q(FileName));
    FProfileSelectors->Reset(form.Profile1, form.Profile2);
    SetSettings(form.Settings);
    // The clip members are set before ShowClip() and the overlay is refreshed after the settings
    // are loaded, so the preview ends up with the new job's values.
    FStartTime = form.StartTime;
    FEndTime = form.EndTime;
    StartPositionFrames = form.StartPositionFrames;
    ShowClip(form);
    RefreshOverlay();
    FCompare->SetInputHasVideo(FStepper && FStepper->Facts().HasVideo);
}

TEditForm TfrmOption::Form() const {
    TEditForm form;
    form.FileName = FileName;
    form.Profile1 = FProfileSelectors->CategoryIndex();
    form.Profile2 = FProfileSelectors->ItemIndex();
    form.StartTime = FStartTime;
    form.EndTime = FEndTime;
    form.StartPositionFrames = StartPositionFrames;
    form.CutClipEnabled = FControls->chkCutClip->isEnabled();
    // A ticked but disabled box counts as unticked, so a clip that cannot be set is never reported
    // as wanted. FillOutputFacts() follows the same rule.
    form.CutClipChecked = form.CutClipEnabled && FControls->chkCutClip->isChecked();
    form.Settings = Settings();
    return form;
}

// FRecord is read and not changed, so repeated calls start from the same record and do not build
// on each other.
TOutFileSet TfrmOption::SaveOptions() const {
    return RecordOfForm(Form(), FRecord);
}

void TfrmOption::btnSaveAsDefaultClick() {
    if (FSaveDefaults) FSaveDefaults(SaveOptions());
}

// ---- Compare -----------------------------------------------------------------------------------

// The job as the controls show it, around the shown picture, its overlays drawn as the
// conversion draws them.
TCompareRequest TfrmOption::CompareRequest() const {
    TCompareRequest request;
    request.Record = SaveOptions();
    request.Profile = ParseProfileOptions(FProfileSelectors->CurrentCell());
    request.At = CurrentPTS();
    // Without an open input both the position and the duration are 0; CurrentPTS() has the same
    // fallback.
    request.InputDuration = FStepper ? FStepper->Facts().Duration : 0;
    // The overlay painter is made here, with the screen's resolution read once, and moves into the
    // function by value. Drawing later therefore needs neither the dialog nor its controls.
    request.DrawOverlays = [overlay = TFrameOverlay(ScreenLogicalDpi())](
                               const TOutputCallerFields& fields,
                               THookInfo& info) { overlay.Draw(fields, info); };
    return request;
}

// ---- Finish ------------------------------------------------------------------------------------

TEditProblem TfrmOption::Check(const TEditSettings& settings) const {
    // Facts that cannot be found out keep the defaults of TEditCheckFacts: the picture size
    // without an open input, the image size when the file is unreadable or empty.
    TEditCheckFacts facts;
    if (FStepper) {
        facts.PictureWidth = FStepper->Facts().Width;
        facts.PictureHeight = FStepper->Facts().Height;
    }
    // The image file is read only when the overlay is on, so a stale file name behind an unticked
    // box costs nothing.
    if (settings.ImageOverlayOn) {
        if (const auto image = ReadOverlayImage(settings.ImageOverlayFile);
            image && !image->Empty()) {
            facts.ImageWidth = image->Width();
            facts.ImageHeight = image->Height();
        }
    }
    FillOutputFacts(facts);
    return CheckEditSettings(settings, facts);
}

// The output's duration (the clip's when it is ticked), the audio bit rate of the profile when
// the input has audio, and the profile's video encoder as the libraries name it.
void TfrmOption::FillOutputFacts(TEditCheckFacts& facts) const {
    // The subtraction needs a clip that is really set: the two members start as INT64_MAX and
    // INT64_MIN, whose difference would overflow. A clip from 5,000,000 to 12,500,000 gives
    // 7,500,000.
    const TOptionControls& c = *FControls;
    if (c.chkCutClip->isEnabled() && c.chkCutClip->isChecked())
        facts.OutputDuration = FEndTime - FStartTime;
    else if (FStepper)
        facts.OutputDuration = FStepper->Facts().Duration;
    const TOutputProfileOptions profile = ParseProfileOptions(FProfileSelectors->CurrentCell());
    // The rate is filled in only when the input has audio and the profile names an audio encoder
    // with a positive rate. It is scaled by 1000 and rounded, so 128 becomes 128,000.
    if (FStepper && FStepper->Facts().HasAudio && !profile.A_Encoder.empty() &&
        profile.A_BitRate > 0)
        facts.AudioBitRate = std::llround(profile.A_BitRate * 1000);
    if (!profile.V_Encoder.empty()) facts.VideoEncoder = InstalledEncoderName(profile.V_Encoder);
}

bool TfrmOption::btnOkClick() {
    const TEditSettings settings = Settings();
    const TEditProblem problem = Check(settings);
    if (problem != TEditProblem::None) {
        // The pages are hidden on the wizard's first step, so they must be shown before the page
        // with the problem is selected.
        if (FWizardMode) btnNextClick();
        // The last branch takes everything not named before it, which is meant for the image and
        // text problems. A new TEditProblem value lands on that page too unless it gets a branch
        // of its own.
        const TOptionPage page =
            problem == TEditProblem::Volume ? opNorm
            : problem == TEditProblem::CropTooLarge || problem == TEditProblem::PadTooLarge
                ? opCropPad
            : problem == TEditProblem::TargetSize || problem == TEditProblem::QualityEncoder
                ? opOthers
                                                  : opAddTextImage;
        FControls->PageControl->setCurrentIndex(page);
        TMessages::Warning(ProblemText(problem, settings), "Lumavid", this);
        return false;
    }
    // accept() hides the dialog and emits finished, but does not delete it, so the caller can
    // still read SaveOptions() afterwards.
    accept();
    return true;
}

// ---- Overlay choosers --------------------------------------------------------------------------

void TfrmOption::ConnectOverlay() {
    TOptionControls& c = *FControls;
    // A click enables or disables the controls first and then redraws the preview. Loading a job
    // skips this handler, as SetSettings() blocks the signals of both boxes.
    for (QCheckBox* box : {c.chkAddImage, c.chkAddTxt})
        connect(box, &QCheckBox::toggled, this, [this] {
            UpdateOverlayControls();
            RefreshOverlay();
        });
    connect(c.btnAddImageBrowse, &QPushButton::clicked, this, &TfrmOption::btnAddImageBrowseClick);
    connect(c.btnTransparentColor, &QPushButton::clicked, this,
            &TfrmOption::btnTransparentColorClick);
    connect(c.btnAddTextFont, &QPushButton::clicked, this, &TfrmOption::btnAddTextFontClick);
    connect(c.btnTextColor, &QPushButton::clicked, this, [this] {
        const QColor color =
            QColorDialog::getColor(QColor(ColorRed(FTextFont.Color), ColorGreen(FTextFont.Color),
                                          ColorBlue(FTextFont.Color)),
                                   this);
        // The colour dialog returns an invalid colour when it is cancelled; the old colour then
        // stays.
        if (!color.isValid()) return;
        FTextFont.Color = ColorOf(color);
        ShowTextFont();
        RefreshOverlay();
    });
    for (QSpinBox* box :
         {c.sEdAddImageLeft, c.sEdAddImageTop, c.ImageOpacity, c.sEdAddTextLeft, c.sEdAddTextTop})
        connect(box, &QSpinBox::valueChanged, this, &TfrmOption::RefreshOverlay);
    connect(c.edtDelphiHookTxt, &QLineEdit::textChanged, this, &TfrmOption::RefreshOverlay);
    // The overlays keep their place on the cropped picture: a crop moves them with it.
    connect(c.chkCrop, &QCheckBox::toggled, this, &TfrmOption::RefreshOverlay);
    for (QLineEdit* e : {c.edtCropTop, c.edtCropBottom, c.edtCropLeft, c.edtCropRight})
        connect(e, &QLineEdit::textChanged, this, &TfrmOption::RefreshOverlay);
}

void TfrmOption::btnAddImageBrowseClick() {
    const QString name = QFileDialog::getOpenFileName(
        this, QString::fromStdString(Lang("Main", "OpenDialogTitle")),
        QFileInfo(FControls->edtImageFile->text()).path(), kImageFilter);
    // An empty name means the chooser was cancelled. The edit changes only through SetImageFile(),
    // after its check.
    if (!name.isEmpty()) SetImageFile(S(name));
}

bool TfrmOption::SetImageFile(const std::string& fileName) {
    TEditSettings settings = Settings();
    // Works on a copy with the overlay switched on, because Check() reads the image only then. The
    // user's tick box is not changed.
    settings.ImageOverlayOn = true;
    settings.ImageOverlayFile = fileName;
    // Only the two image problems refuse the file. Anything else, such as a wrong volume, is left
    // for btnOkClick() to report.
    if (const TEditProblem problem = Check(settings);
        problem == TEditProblem::ImageUnreadable || problem == TEditProblem::ImageTooLarge) {
        TMessages::Warning(ProblemText(problem, settings), "Lumavid", this);
        return false;
    }
    FControls->edtImageFile->setText(Q(fileName));
    // Needed explicitly: ConnectOverlay() watches the overlay text, positions and opacity, but not
    // the image file edit.
    RefreshOverlay();
    return true;
}

void TfrmOption::btnTransparentColorClick() {
    const QColor color =
        QColorDialog::getColor(QColor(ColorRed(FTransparentColor), ColorGreen(FTransparentColor),
                                      ColorBlue(FTransparentColor)),
                               this);
    if (!color.isValid()) return;
    FTransparentColor = ColorOf(color);
    ShowTransparentColor();
    RefreshOverlay();
}

void TfrmOption::btnAddTextFontClick() {
    QFont initial(Q(FTextFont.Name), FTextFont.Size);
    initial.setBold(FTextFont.Style & fsBold);
    initial.setItalic(FTextFont.Style & fsItalic);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, this);
    // The font dialog has no colour, so the present one is passed through. On cancel ok is false
    // and the font stays as it was.
    if (ok) SetTextFont(font, FTextFont.Color);
}

void TfrmOption::SetTextFont(const QFont& font, TColor color) {
    // pointSize() is -1 for a font whose size was given in pixels; the lower bound of 1 keeps the
    // stored size positive.
    FTextFont = {color, S(font.family()), std::max(font.pointSize(), 1), StyleOf(font)};
    ShowTextFont();
    RefreshOverlay();
}

void TfrmOption::ShowTransparentColor() {
    SetColorSwatch(FControls->btnTransparentColor, FTransparentColor);
}

void TfrmOption::ShowLoudnessTarget(int target) {
    QComboBox* choice = FControls->cbxLoudnessTarget;
    // findData() gives -1 for a target that is not in the list. With two offered items, a third
    // target is appended at index 2, which is count() - 1.
    int index = choice->findData(target);
    if (index < 0) {
        // Added without text; ShowLoudnessTexts() is called to fill it in. The item stays in the
        // list, so a later job with the same target finds it and adds no duplicate.
        choice->addItem({}, target);
        index = choice->count() - 1;
        ShowLoudnessTexts();
    }
    choice->setCurrentIndex(index);
}

} // namespace lumavid

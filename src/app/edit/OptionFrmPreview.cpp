// TfrmOption: the frame preview, its slider and step buttons, the clip range, and the picture
// with the overlays and the crop as the converter will treat them.

#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "app/run/OverlayPainter.h"
#include "base/TextParse.h"
#include "core/jobs/OptionBuilder.h"
#include "core/list/TimeText.h"
#include "core/settings/Language.h"
#include "engine/picture/ImageReader.h"
#include "engine/probe/AVProbe.h"

#include <QKeyEvent>
#include <QPainter>

namespace lumavid {

namespace {

// Raises a flag for the duration of a change the dialog makes itself.
class TChangingGuard {
public:
    // The flag's earlier value is saved and put back, instead of simply clearing it, so guards can
    // nest. When an inner guard ends inside an outer one, the flag stays raised until the outer
    // one ends too.
    explicit TChangingGuard(bool& flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
    ~TChangingGuard() { FFlag = FSaved; }
    TChangingGuard(const TChangingGuard&) = delete;
    TChangingGuard& operator=(const TChangingGuard&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

// Text that is not a whole number, including an empty field, counts as 0, so a half-typed crop
// size shades nothing on that side.
int SizeValue(const QLineEdit* edit) {
    return ParseInteger(edit->text().toStdString()).value_or(0);
}

} // namespace

void TfrmOption::ConnectPreview() {
    TOptionControls& c = *FControls;
    connect(c.trcPreview, &QSlider::valueChanged, this, &TfrmOption::trcPreviewChange);
    // The filter lets eventFilter see the slider's key presses before the slider handles them.
    c.trcPreview->installEventFilter(this);
    connect(c.btnStartTime, &QPushButton::clicked, this, &TfrmOption::btnStartTimeClick);
    connect(c.btnEndTime, &QPushButton::clicked, this, &TfrmOption::btnEndTimeClick);
    const std::pair<QToolButton*, TFrameStep> steps[] = {
        {c.btnPreviousKeyFrame, TFrameStep::PreviousKey},
        {c.btnPreviousFrame, TFrameStep::Previous},
        {c.btnNextFrame, TFrameStep::Next},
        {c.btnNextKeyFrame, TFrameStep::NextKey}};
    // The step is captured through an initializer because a structured binding cannot be captured
    // by name before C++20.
    for (auto [button, step] : steps)
        connect(button, &QToolButton::clicked, this, [this, step = step] { StepFrame(step); });
}

void TfrmOption::ResetPreview() {
    TOptionControls& c = *FControls;
    FStepper.reset();
    // These extremes mean "not set": the start is above and the end below any real time.
    // UpdateClipControls compares with the same two values, so they have to change together.
    FStartTime = INT64_MAX;
    FEndTime = INT64_MIN;
    StartPositionFrames = 0;
    FBitmap.SetSize(0, 0);
    {
        // Lowering the maximum can move the value and emit valueChanged. The raised flag keeps
        // trcPreviewChange from taking that for a move by the user.
        TChangingGuard guard(FChanging);
        c.trcPreview->setEnabled(false);
        c.trcPreview->setMaximum(0);
        c.trcPreview->setValue(0);
    }
    c.chkCutClip->setEnabled(false);
    c.chkCutClip->setChecked(false);
    c.edtStartTime->setText(TimeText(0));
    c.edtEndTime->setText(TimeText(0));
    c.lblPTS->setText(TimeText(0));
    ShowTrimNote({});
    ComposePreview();
}

void TfrmOption::SetAVProbe(TAVProbe* probe) {
    // The reset comes before the new probe is stored, so the stepper built on the previous probe
    // is gone by the time the pointer changes. A null probe leaves the dialog in this empty state.
    ResetPreview();
    FAVProbe = probe;
    TOptionControls& c = *FControls;
    c.mmoAVFileInfo->clear();
    if (probe == nullptr) return;
    c.mmoAVFileInfo->setPlainText(QString::fromStdString(probe->FileInfoText()).remove('\r'));
    FStepper = std::make_unique<TFrameStepper>(*probe);
    const TPreviewFacts& facts = FStepper->Facts();
    c.trcPreview->setEnabled(facts.Seekable);
    const bool stepping = facts.HasVideo && facts.Seekable;
    for (QWidget* w : std::initializer_list<QWidget*>{c.btnPreviousKeyFrame, c.btnPreviousFrame,
                                                      c.btnNextFrame, c.btnNextKeyFrame})
        w->setEnabled(stepping);
    c.btnStartTime->setEnabled(facts.Seekable);
    c.btnEndTime->setEnabled(facts.Seekable);
    // The first note that applies wins. A still image is reported as such even if it is not
    // seekable as well, and an input with a duration but no video passes the first two tests and
    // gets the last note.
    if (facts.StillImage)
        ShowTrimNote(EditText("StillImage"));
    else if (!facts.Seekable)
        ShowTrimNote(EditText("NoDuration"));
    else if (!facts.HasVideo)
        ShowTrimNote(EditText("NoVideo"));
    // The slider still has its maximum of 0 from the reset while the first frame is shown.
    // UpdateSliderRange gives it the real range afterwards.
    if (FStepper->First()) ShowFrame();
    UpdateSliderRange();
}

// Gives the slider one position per step and keeps its relative place. At 50 of 100 the share is
// 0.5, so with 400 steps the slider lands on 200. The share must be taken before the maximum
// changes, because a smaller maximum would clamp the value. With no steps known the old maximum
// stays.
void TfrmOption::UpdateSliderRange() {
    QSlider* slider = FControls->trcPreview;
    const std::int64_t steps = FStepper ? FStepper->Facts().Steps : 0;
    const double relative =
        slider->maximum() > 0 ? double(slider->value()) / slider->maximum() : 0.0;
    const bool enabled = slider->isEnabled();
    TChangingGuard guard(FChanging);
    slider->setEnabled(false);
    if (steps > 0) slider->setMaximum(int(steps));
    slider->setPageStep(SliderPageStep(slider->maximum()));
    slider->setValue(int(std::lround(relative * slider->maximum())));
    // The stepper is told the new position, so the next move by the user is measured from here and
    // not from a position on the old scale.
    if (FStepper) FStepper->SetLastPosition(slider->value());
    slider->setEnabled(enabled);
}

void TfrmOption::trcPreviewChange(int position) {
    // A raised flag means the dialog moved the slider itself to match a picture already shown.
    // Seeking again would start a loop between the slider and the frame.
    if (FChanging || !FStepper) return;
    QSlider* slider = FControls->trcPreview;
    // Without video there is no picture to decode, so only the time moves along.
    if (!FStepper->Facts().HasVideo) {
        FStepper->MoveTo(position, slider->maximum());
        ShowPTS(false);
        return;
    }
    if (!slider->isEnabled() || position == FStepper->LastPosition()) return;
    // The flag stays raised while the frame is shown, so ShowFrame leaves the slider where the
    // user is holding it.
    TChangingGuard guard(FChanging);
    // ShowFrame writes the bare time. A move by one position, such as 10 to 11, or a move that
    // gave no picture, then writes it again with the caption. A jump from 10 to 50 that succeeds
    // keeps the bare time.
    const bool step = std::abs(position - FStepper->LastPosition()) == 1;
    const bool shown = FStepper->MoveTo(position, slider->maximum());
    if (shown) ShowFrame();
    if (step || !shown) ShowPTS(true);
}

bool TfrmOption::eventFilter(QObject* watched, QEvent* event) {
    QSlider* slider = FControls->trcPreview;
    if (watched != slider || event->type() != QEvent::KeyPress || !FStepper)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool left = key->key() == Qt::Key_Left, right = key->key() == Qt::Key_Right;
    // The modifiers must be exactly Shift. Plain arrows, or Shift together with Ctrl, go on to the
    // slider's usual handling.
    if (key->modifiers() != Qt::ShiftModifier || !(left || right))
        return QDialog::eventFilter(watched, event);
    // No guard is raised here on purpose: the change has to reach trcPreviewChange, which does the
    // seeking. Returning true afterwards stops the slider from adding its own arrow step.
    slider->setValue(PositionASecondAway(slider->value(), right ? 1 : -1, slider->maximum(),
                                         FStepper->Facts().Duration));
    return true;
}

void TfrmOption::StepFrame(TFrameStep step) {
    if (!FStepper || FChanging) return;
    // The flag is down here, so ShowFrame also moves the slider to the new frame's time. The
    // caption is written even when no further frame was found.
    if (FStepper->Step(step)) ShowFrame();
    ShowPTS(true);
}

// After a decode: the picture, its time, and the slider at its place (unless the slider itself
// asked for the picture).
void TfrmOption::ShowFrame() {
    ShowPTS(false);
    const std::int64_t duration = FStepper->Facts().Duration;
    // Without a duration a time cannot be turned into a position, so the slider stays put. The
    // position is read back from the slider below because it may have been limited to the slider's
    // range.
    if (!FChanging && duration > 0) {
        QSlider* slider = FControls->trcPreview;
        TChangingGuard guard(FChanging);
        slider->setValue(PositionOfTime(FStepper->CurrentPTS(), slider->maximum(), duration));
        FStepper->SetLastPosition(slider->value());
    }
    // The picture is composed again only if the stepper had one to hand over; otherwise the views
    // keep the previous one.
    if (FStepper->CopyPicture(FBitmap)) ComposePreview();
}

void TfrmOption::ShowPTS(bool withCaption) {
    const QString time = TimeText(FStepper ? FStepper->CurrentPTS() : 0);
    FControls->lblPTS->setText(withCaption ? EditText("PTS") + time : time);
}

// ---- Clip range ---------------------------------------------------------------------------------

void TfrmOption::btnStartTimeClick() {
    FStartTime = CurrentPTS();
    FControls->edtStartTime->setText(TimeText(FStartTime));
    // The slider position is kept beside the time because ShowClip goes back to a stored position
    // and does not work one out from the time.
    StartPositionFrames = FControls->trcPreview->value();
    UpdateClipControls();
}

void TfrmOption::btnEndTimeClick() {
    FEndTime = CurrentPTS();
    FControls->edtEndTime->setText(TimeText(FEndTime));
    UpdateClipControls();
}

// The box is enabled for a valid range only; its tick is the user's and stays as it is.
void TfrmOption::UpdateClipControls() {
    const bool valid = ClipRangeValid(FStartTime, FEndTime);
    FControls->chkCutClip->setEnabled(valid);
    // The complaint waits until both ends are set, and an end of 0 counts as unset. With only a
    // start chosen, the end is still INT64_MIN and no note appears. The note is cleared only if it
    // is this one, so a note about the input itself stays.
    const bool bothSet = FStartTime != INT64_MAX && FEndTime != INT64_MIN && FEndTime != 0;
    if (!valid && bothSet)
        ShowTrimNote(EditText("InvalidClip"));
    else if (FControls->lblTrimNote->text() == EditText("InvalidClip"))
        ShowTrimNote({});
}

// A note under the clip controls; hidden while empty.
void TfrmOption::ShowTrimNote(const QString& text) {
    FControls->lblTrimNote->setText(text);
    FControls->lblTrimNote->setVisible(!text.isEmpty());
}

// A job's clip: with an end set, the preview moves to the clip start's slider position and both
// times show; the box is ticked only while the range is valid.
void TfrmOption::ShowClip(const TEditForm& form) {
    TOptionControls& c = *FControls;
    c.chkCutClip->setChecked(form.CutClipChecked);
    c.chkCutClip->setEnabled(false);
    if (form.EndTime == 0) return;
    // This change is not guarded, so it seeks and shows the frame at the clip's start. A stored
    // position of 500 on a slider that ends at 300 is limited to 300.
    if (c.trcPreview->isEnabled())
        c.trcPreview->setValue(
            int(std::min<std::int64_t>(form.StartPositionFrames, c.trcPreview->maximum())));
    c.edtStartTime->setText(TimeText(form.StartTime));
    c.edtEndTime->setText(TimeText(form.EndTime));
    // UpdateClipControls judges FStartTime and FEndTime, not the form's times. This method does
    // not set them, so they must already hold the job's range. It also has to run before the next
    // line, which reads whether it enabled the box.
    UpdateClipControls();
    c.chkCutClip->setChecked(form.CutClipChecked && c.chkCutClip->isEnabled());
}

// ---- Overlays -----------------------------------------------------------------------------------

// The overlay fields exactly as the option builder makes them for the converter; the picture file
// is read again only when its name changes.
void TfrmOption::RefreshOverlay() {
    OptionBuildInput input;
    input.Job = SaveOptions();
    input.ReadImage = [this](const std::string& name) {
        // A read that failed leaves FOverlayImage empty, so the same name is tried again at the
        // next refresh. A picture that was read is reused while its name stays the same.
        if (name != FOverlayImageName || !FOverlayImage) {
            FOverlayImageName = name;
            FOverlayImage = ReadOverlayImage(name);
        }
        return FOverlayImage;
    };
    FOverlay = GetOutputOptions(input).Options;
    ComposePreview();
}

void TfrmOption::ComposePreview() {
    TOptionControls& c = *FControls;
    if (FBitmap.Empty()) {
        FPreviewPicture = QImage();
    } else {
        // The overlay is painted on a copy, so FBitmap stays as decoded and can be composed again
        // when a setting changes. The copy() below gives the preview its own pixels, independent
        // of this local frame.
        TBitmap frame = FBitmap;
        PaintFrameOverlay(frame, FOverlay, ScreenLogicalDpi());
        FPreviewPicture = BitmapImage(frame).copy();
        if (c.chkCrop->isChecked()) {
            // The part the crop removes is shaded.
            const QRect kept(SizeValue(c.edtCropLeft), SizeValue(c.edtCropTop),
                             frame.Width() - SizeValue(c.edtCropLeft) - SizeValue(c.edtCropRight),
                             frame.Height() - SizeValue(c.edtCropTop) - SizeValue(c.edtCropBottom));
            QPainter painter(&FPreviewPicture);
            QRegion shade(FPreviewPicture.rect());
            // Taking the kept rectangle out of the full one leaves just the border to shade. For a
            // 1920x1080 frame with 100 cropped left, 20 right, 10 at the top and 30 at the bottom,
            // the kept part is 1800x1040 and starts at (100, 10).
            shade -= kept;
            painter.setClipRegion(shade);
            painter.fillRect(FPreviewPicture.rect(), QColor(0, 0, 0, 160));
        }
    }
    for (TPictureView* view : {c.imgPreview, c.imgCropPreview, c.imgOverlayPreview})
        view->SetPicture(FPreviewPicture);
}

void TfrmOption::ShowTextFont() {
    TOptionControls& c = *FControls;
    const QString family = QString::fromStdString(FTextFont.Name);
    QFont shown = OverlayFont(FTextFont.Name, FTextFont.Size, FTextFont.Style, ScreenLogicalDpi());
    // The field uses a fixed size so that a large overlay font still fits in it. The real size
    // stands in the caption of the font button.
    shown.setPointSize(9);
    c.edtDelphiHookTxt->setFont(shown);
    // The field shows the text as the frames will: its colour on its box.
    QPalette palette = c.edtDelphiHookTxt->palette();
    palette.setColor(QPalette::Text, QColor(ColorRed(FTextFont.Color), ColorGreen(FTextFont.Color),
                                            ColorBlue(FTextFont.Color)));
    palette.setColor(QPalette::Base, TextBoxColor(FTextFont.Color));
    c.edtDelphiHookTxt->setPalette(palette);
    SetColorSwatch(c.btnTextColor, FTextFont.Color);
    c.btnAddTextFont->setText(QStringLiteral("%1, %2").arg(family).arg(FTextFont.Size));
    c.lblFontNote->setText(FontInstalled(family) ? QString()
                                                 : EditText("FontMissing").arg(family, shown.family()));
}

} // namespace lumavid

// TfrmOption: the interface texts (section OutputSettings) and the messages of its checks.

#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "app/ui/AccessibleNames.h"
#include "core/jobs/JobRecord.h"
#include "core/list/TimeText.h"
#include "core/settings/Language.h"
#include "engine/picture/ImageReader.h"
#include "engine/quality/QualitySearch.h"

#include <tuple>

namespace lumavid {

// Nothing is kept here: the key is looked up on each call. A text already put on a control
// therefore changes only when UpdateLanguage, or whichever method set it, runs again.
QString EditText(std::string_view key) {
    return QString::fromStdString(Lang("OutputSettings", key));
}

// The argument counts microseconds, so one second is 1000000. The preview's time label and both
// clip fields are written through this function, which keeps their format the same.
QString TimeText(std::int64_t microseconds) {
    return QString::fromStdString(PTSTimeText(microseconds));
}

namespace {

// A button that shows a picture or a value: the text is its hint and its name.
void SetMeaning(QAbstractButton* button, const QString& text) {
    // The button's own caption is left alone, since it shows a picture or a changing value. The
    // hint serves the mouse, and the accessible name is what a screen reader announces.
    button->setToolTip(text);
    button->setAccessibleName(text);
}

// The side labels are held as lists because the same word stands in more than one box, so one
// lookup serves them all.
void SetTexts(const QList<QLabel*>& labels, const QString& text) {
    for (QLabel* label : labels)
        label->setText(text);
}

// A field whose label says only its side ("Top :") is named after its box as well: "Crop top".
void NameSide(QWidget* field, const QGroupBox* box, const QString& side) {
    // The title is read from the box at the moment of the call. The box must already carry its
    // title in the current language, or the name is built from the previous one.
    field->setAccessibleName(GroupedName(box->title(), side));
}

} // namespace

// Only texts and names are set, so this may run again on a dialog that is already open. The order
// matters: several accessible names are composed from titles and captions read back from the
// controls, so the lines that set those must stay above the lines that use them.
void TfrmOption::UpdateLanguage() {
    TOptionControls& c = *FControls;
    setWindowTitle(EditText("Title"));
    c.lblInputfile->setText(EditText("Inputfile"));
    c.lblProfile->setText(EditText("Profile"));
    c.btnSettings->setText(EditText("Settings"));
    c.lblOutput->setText(EditText("Output"));
    c.cbxProfile1->setAccessibleName(QString::fromStdString(Lang("Main", "ProfileCategory")));
    c.cbxProfile2->setAccessibleName(QString::fromStdString(Lang("Main", "ProfileItem")));
    c.edOutPathButton->setText(QString::fromStdString(Lang("Main", "SelectOutputDialogTitle")));
    // The keys stand in tab order: tab 0 gets Trim and tab 6 gets FileInfo. The loop runs to the
    // tab count and not to the length of this array, so a new tab needs its key here at the same
    // position, or the loop reads past the end.
    const char* const pages[] = {"Trim",         "Norm",  "CropPad", "Filter",
                                 "AddTextImage", "Other", "FileInfo"};
    for (int i = 0; i < c.PageControl->count(); ++i)
        c.PageControl->setTabText(i, EditText(pages[i]));
    c.gbTrim->setTitle(EditText("Trimclip"));
    c.btnStartTime->setText(EditText("SeStartTime"));
    c.btnEndTime->setText(EditText("SetEndTime"));
    c.chkCutClip->setText(EditText("EnableTrim"));
    SetMeaning(c.btnPreviousKeyFrame, EditText("PreviousKeyFrame"));
    SetMeaning(c.btnPreviousFrame, EditText("PreviousFrame"));
    SetMeaning(c.btnNextFrame, EditText("NextFrame"));
    SetMeaning(c.btnNextKeyFrame, EditText("NextKeyFrame"));
    c.trcPreview->setAccessibleName(EditText("PreviewPosition"));
    c.edtStartTime->setAccessibleName(EditText("StartTime"));
    c.edtEndTime->setAccessibleName(EditText("EndTime"));
    c.grpNorm->setTitle(EditText("VideoNorm"));
    c.grpAspectRatio->setTitle(EditText("VideoAspectRatio"));
    // Both groups start with "Original": each is named for what it keeps.
    c.NormButtons->button(0)->setAccessibleName(EditText("OriginalNorm"));
    c.AspectButtons->button(0)->setAccessibleName(EditText("OriginalAspectRatio"));
    c.gbAudioVolume->setTitle(EditText("AdjustAudioVolume"));
    c.chkAudioVolume->setText(EditText("EnabledAdjustAudioVolume"));
    c.gbCrop->setTitle(EditText("Crop"));
    c.chkCrop->setText(EditText("EnableCrop"));
    c.gbPad->setTitle(EditText("Pad"));
    c.chkPad->setText(EditText("EnablePad"));
    SetTexts(c.lblTop, EditText("Top"));
    SetTexts(c.lblBottom, EditText("Bottom"));
    SetTexts(c.lblLeft, EditText("Left"));
    SetTexts(c.lblRight, EditText("Right"));
    // The fields in each tuple must follow the order of the names in the binding. They share one
    // type, so the compiler would not notice top and bottom changing places, and a field would
    // simply be announced with the wrong side. Both group titles are already set above, as
    // NameSide requires.
    for (auto [box, top, bottom, left, right] :
         {std::tuple{c.gbCrop, c.edtCropTop, c.edtCropBottom, c.edtCropLeft, c.edtCropRight},
          std::tuple{c.gbPad, c.edtPadTop, c.edtPadBottom, c.edtPadLeft, c.edtPadRight}}) {
        NameSide(top, box, EditText("Top"));
        NameSide(bottom, box, EditText("Bottom"));
        NameSide(left, box, EditText("Left"));
        NameSide(right, box, EditText("Right"));
    }
    c.gbFilter->setTitle(EditText("VideoFilter"));
    c.chkVertFlip->setText(EditText("VerticallyFlip"));
    c.chkHoriFlip->setText(EditText("HorizontallyFlip"));
    c.chkNegate->setText(EditText("Negate"));
    c.chkScale->setText(EditText("Scale"));
    c.chkRotate->setText(EditText("Rotate"));
    // The value fields beside the filter boxes are named by their boxes.
    c.edtScale->setAccessibleName(c.chkScale->text());
    c.edtRotate->setAccessibleName(c.chkRotate->text());
    c.gbImage->setTitle(EditText("Image"));
    c.chkAddImage->setText(EditText("EnableImage"));
    c.lblImageFile->setText(EditText("ImageFile"));
    c.btnAddImageBrowse->setText(EditText("Browse"));
    c.lblTransparentColor->setText(EditText("TransparentColor"));
    c.lblAlphaBlendValue->setText(EditText("AlphaBlendValue"));
    c.lblAlphaBendDescription->setText(EditText("AlphaBendDescription"));
    NameSide(c.sEdAddImageLeft, c.gbImage, EditText("Left"));
    NameSide(c.sEdAddImageTop, c.gbImage, EditText("Top"));
    c.gbText->setTitle(EditText("Text"));
    c.chkAddTxt->setText(EditText("EnableText"));
    // ShowTextFont writes the font's name and size as this button's caption. Setting a text here
    // would wipe that value, so only the hint and the name follow the language.
    SetMeaning(c.btnAddTextFont, EditText("Font"));
    SetMeaning(c.btnTextColor, EditText("TextColor"));
    NameSide(c.sEdAddTextLeft, c.gbText, EditText("Left"));
    NameSide(c.sEdAddTextTop, c.gbText, EditText("Top"));
    c.gbOther->setTitle(EditText("Other"));
    c.chkCopyTimestamp->setText(EditText("CopyTimestamp"));
    c.chkCopyFittingStreams->setText(EditText("CopyFittingStreams"));
    c.chkNormaliseLoudness->setText(EditText("NormaliseLoudness"));
    c.cbxLoudnessTarget->setAccessibleName(EditText("LoudnessTarget"));
    ShowLoudnessTexts();
    c.lblTargetSize->setText(EditText("TargetSize"));
    c.chkQualityTarget->setText(EditText("QualityTarget"));
    c.sEdQualityTarget->setAccessibleName(EditText("QualityScore"));
    c.lblInputFileInfo->setText(EditText("InputFileInfo"));
    // Each "Enable" box is named after what it enables: its group's title.
    for (auto [box, group] : {std::pair{c.chkCutClip, c.gbTrim},
                              {c.chkAudioVolume, c.gbAudioVolume},
                              {c.chkCrop, c.gbCrop},
                              {c.chkPad, c.gbPad},
                              {c.chkAddImage, c.gbImage},
                              {c.chkAddTxt, c.gbText}})
        box->setAccessibleName(group->title());
    c.btnSaveAsDefault->setText(EditText("SaveAsDefault"));
    c.btnSaveAsDefault->setToolTip(EditText("DefaultHint"));
    c.btnBack->setText(EditText("Back"));
    c.btnNext->setText(EditText("Next"));
    c.btnOk->setText(EditText("Finish"));
    c.btnCancel->setText(EditText("Cancel"));
}

// The problem value tells only which check failed. The figures in the message are worked out again
// here from the settings and the current input, so the caller has to pass the same settings that
// were checked.
QString TfrmOption::ProblemText(TEditProblem problem, const TEditSettings& settings) const {
    // Without a stepper no picture size is known and the messages would show 0x0. With a 1920 by
    // 1080 input the text is 1920x1080.
    const int width = FStepper ? FStepper->Facts().Width : 0;
    const int height = FStepper ? FStepper->Facts().Height : 0;
    const QString picture = QStringLiteral("%1x%2").arg(width).arg(height);
    switch (problem) {
    case TEditProblem::None:
        return {};
    case TEditProblem::Volume:
        return EditText("ErrVolume").arg(kMaxAudioVolume);
    case TEditProblem::CropTooLarge:
        return EditText("ErrCrop").arg(picture);
    case TEditProblem::PadTooLarge:
        return EditText("ErrPad").arg(picture);
    case TEditProblem::ImageUnreadable:
        return EditText("ErrImage").arg(QString::fromStdString(settings.ImageOverlayFile));
    case TEditProblem::ImageTooLarge: {
        // The picture file is read once more just to learn its size. If that read fails, the size
        // stays empty and the message still appears with the frame size.
        const auto image = ReadOverlayImage(settings.ImageOverlayFile);
        const QString size =
            image ? QStringLiteral("%1x%2").arg(image->Width()).arg(image->Height()) : QString();
        // Both values go in through one arg call, so text inserted for the first marker is not
        // searched for the second.
        return EditText("ErrImageSize").arg(size, picture);
    }
    case TEditProblem::EmptyText:
        return EditText("ErrText");
    case TEditProblem::TargetSize: {
        TEditCheckFacts facts;
        // The facts start out blank and TargetSizeProblemOf judges the settings against them, so
        // they have to be filled in first. Its answer becomes the detail inside the translated
        // sentence.
        FillOutputFacts(facts);
        return EditText("ErrTargetSize")
            .arg(QString::fromStdString(TargetSizeProblemOf(settings, facts)));
    }
    case TEditProblem::QualityEncoder: {
        TEditCheckFacts facts;
        FillOutputFacts(facts);
        // The message holds two values: the encoder found in the output facts, and the list from
        // QualityEncoderNames that it is contrasted with.
        return EditText("ErrQualityEncoder")
            .arg(QString::fromStdString(facts.VideoEncoder),
                 QString::fromStdString(QualityEncoderNames()));
    }
    }
    // Each case above returns, so only a value without a case gets here. A problem added to the
    // enum but not to the switch would give an empty message, just as None does.
    return {};
}

void TfrmOption::ShowLoudnessTexts() {
    QComboBox* choice = FControls->cbxLoudnessTarget;
    for (int i = 0; i < choice->count(); ++i) {
        // The number in the item's data is the source and is not touched. Only the text is rebuilt
        // from it, so the user's choice survives a change of language. An item with data -16, for
        // example, gets -16 put into whichever of the two texts applies.
        const int target = choice->itemData(i).toInt();
        const char* key = target == kBroadcastLoudnessTarget ? "LoudnessBroadcast" : "LoudnessLufs";
        choice->setItemText(i, EditText(key).arg(target));
    }
}

} // namespace lumavid

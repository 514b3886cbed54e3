// TfrmOption: the interface texts (section OutputSettings) and the messages of its checks.

#include "app/edit/OptionControls.h"
#include "app/edit/OptionFrm.h"
#include "app/ui/AccessibleNames.h"
#include "core/jobs/JobRecord.h"
#include "core/settings/Language.h"
#include "engine/picture/ImageReader.h"

#include <tuple>

namespace lumavid {

namespace {

QString Text(std::string_view key) {
    return QString::fromStdString(Lang("OutputSettings", key));
}

// A button that shows a picture or a value: the text is its hint and its name.
void SetMeaning(QAbstractButton* button, const QString& text) {
    button->setToolTip(text);
    button->setAccessibleName(text);
}

void SetTexts(const QList<QLabel*>& labels, const QString& text) {
    for (QLabel* label : labels)
        label->setText(text);
}

// A field whose label says only its side ("Top :") is named after its box as well: "Crop top".
void NameSide(QWidget* field, const QGroupBox* box, const QString& side) {
    field->setAccessibleName(GroupedName(box->title(), side));
}

} // namespace

void TfrmOption::UpdateLanguage() {
    TOptionControls& c = *FControls;
    setWindowTitle(Text("Title"));
    c.lblInputfile->setText(Text("Inputfile"));
    c.lblProfile->setText(Text("Profile"));
    c.btnSettings->setText(Text("Settings"));
    c.lblOutput->setText(Text("Output"));
    c.cbxProfile1->setAccessibleName(QString::fromStdString(Lang("Main", "ProfileCategory")));
    c.cbxProfile2->setAccessibleName(QString::fromStdString(Lang("Main", "ProfileItem")));
    c.edOutPathButton->setText(QString::fromStdString(Lang("Main", "SelectOutputDialogTitle")));
    const char* const pages[] = {"Trim",         "Norm",  "CropPad", "Filter",
                                 "AddTextImage", "Other", "FileInfo"};
    for (int i = 0; i < c.PageControl->count(); ++i)
        c.PageControl->setTabText(i, Text(pages[i]));
    c.gbTrim->setTitle(Text("Trimclip"));
    c.btnStartTime->setText(Text("SeStartTime"));
    c.btnEndTime->setText(Text("SetEndTime"));
    c.chkCutClip->setText(Text("EnableTrim"));
    SetMeaning(c.btnPreviousKeyFrame, Text("PreviousKeyFrame"));
    SetMeaning(c.btnPreviousFrame, Text("PreviousFrame"));
    SetMeaning(c.btnNextFrame, Text("NextFrame"));
    SetMeaning(c.btnNextKeyFrame, Text("NextKeyFrame"));
    c.trcPreview->setAccessibleName(Text("PreviewPosition"));
    c.edtStartTime->setAccessibleName(Text("StartTime"));
    c.edtEndTime->setAccessibleName(Text("EndTime"));
    c.grpNorm->setTitle(Text("VideoNorm"));
    c.grpAspectRatio->setTitle(Text("VideoAspectRatio"));
    // Both groups start with "Original": each is named for what it keeps.
    c.NormButtons->button(0)->setAccessibleName(Text("OriginalNorm"));
    c.AspectButtons->button(0)->setAccessibleName(Text("OriginalAspectRatio"));
    c.gbAudioVolume->setTitle(Text("AdjustAudioVolume"));
    c.chkAudioVolume->setText(Text("EnabledAdjustAudioVolume"));
    c.gbCrop->setTitle(Text("Crop"));
    c.chkCrop->setText(Text("EnableCrop"));
    c.gbPad->setTitle(Text("Pad"));
    c.chkPad->setText(Text("EnablePad"));
    SetTexts(c.lblTop, Text("Top"));
    SetTexts(c.lblBottom, Text("Bottom"));
    SetTexts(c.lblLeft, Text("Left"));
    SetTexts(c.lblRight, Text("Right"));
    for (auto [box, top, bottom, left, right] :
         {std::tuple{c.gbCrop, c.edtCropTop, c.edtCropBottom, c.edtCropLeft, c.edtCropRight},
          std::tuple{c.gbPad, c.edtPadTop, c.edtPadBottom, c.edtPadLeft, c.edtPadRight}}) {
        NameSide(top, box, Text("Top"));
        NameSide(bottom, box, Text("Bottom"));
        NameSide(left, box, Text("Left"));
        NameSide(right, box, Text("Right"));
    }
    c.gbFilter->setTitle(Text("VideoFilter"));
    c.chkVertFlip->setText(Text("VerticallyFlip"));
    c.chkHoriFlip->setText(Text("HorizontallyFlip"));
    c.chkNegate->setText(Text("Negate"));
    c.chkScale->setText(Text("Scale"));
    c.chkRotate->setText(Text("Rotate"));
    // The value fields beside the filter boxes are named by their boxes.
    c.edtScale->setAccessibleName(c.chkScale->text());
    c.edtRotate->setAccessibleName(c.chkRotate->text());
    c.gbImage->setTitle(Text("Image"));
    c.chkAddImage->setText(Text("EnableImage"));
    c.lblImageFile->setText(Text("ImageFile"));
    c.btnAddImageBrowse->setText(Text("Browse"));
    c.lblTransparentColor->setText(Text("TransparentColor"));
    c.lblAlphaBlendValue->setText(Text("AlphaBlendValue"));
    c.lblAlphaBendDescription->setText(Text("AlphaBendDescription"));
    NameSide(c.sEdAddImageLeft, c.gbImage, Text("Left"));
    NameSide(c.sEdAddImageTop, c.gbImage, Text("Top"));
    c.gbText->setTitle(Text("Text"));
    c.chkAddTxt->setText(Text("EnableText"));
    SetMeaning(c.btnAddTextFont, Text("Font"));
    SetMeaning(c.btnTextColor, Text("TextColor"));
    NameSide(c.sEdAddTextLeft, c.gbText, Text("Left"));
    NameSide(c.sEdAddTextTop, c.gbText, Text("Top"));
    c.gbOther->setTitle(Text("Other"));
    c.chkCopyTimestamp->setText(Text("CopyTimestamp"));
    c.chkCopyFittingStreams->setText(Text("CopyFittingStreams"));
    c.chkNormaliseLoudness->setText(Text("NormaliseLoudness"));
    c.cbxLoudnessTarget->setAccessibleName(Text("LoudnessTarget"));
    ShowLoudnessTexts();
    c.lblTargetSize->setText(Text("TargetSize"));
    c.chkQualityTarget->setText(Text("QualityTarget"));
    c.sEdQualityTarget->setAccessibleName(Text("QualityScore"));
    c.lblInputFileInfo->setText(Text("InputFileInfo"));
    // Each "Enable" box is named after what it enables: its group's title.
    for (auto [box, group] : {std::pair{c.chkCutClip, c.gbTrim},
                              {c.chkAudioVolume, c.gbAudioVolume},
                              {c.chkCrop, c.gbCrop},
                              {c.chkPad, c.gbPad},
                              {c.chkAddImage, c.gbImage},
                              {c.chkAddTxt, c.gbText}})
        box->setAccessibleName(group->title());
    c.btnSaveAsDefault->setText(Text("SaveAsDefault"));
    c.btnSaveAsDefault->setToolTip(Text("DefaultHint"));
    c.btnBack->setText(Text("Back"));
    c.btnNext->setText(Text("Next"));
    c.btnOk->setText(Text("Finish"));
    c.btnCancel->setText(Text("Cancel"));
}

QString TfrmOption::ProblemText(TEditProblem problem, const TEditSettings& settings) const {
    const int width = FStepper ? FStepper->Facts().Width : 0;
    const int height = FStepper ? FStepper->Facts().Height : 0;
    const QString picture = QStringLiteral("%1x%2").arg(width).arg(height);
    switch (problem) {
    case TEditProblem::None:
        return {};
    case TEditProblem::Volume:
        return Text("ErrVolume").arg(kMaxAudioVolume);
    case TEditProblem::CropTooLarge:
        return Text("ErrCrop").arg(picture);
    case TEditProblem::PadTooLarge:
        return Text("ErrPad").arg(picture);
    case TEditProblem::ImageUnreadable:
        return Text("ErrImage").arg(QString::fromStdString(settings.ImageOverlayFile));
    case TEditProblem::ImageTooLarge: {
        const auto image = ReadOverlayImage(settings.ImageOverlayFile);
        const QString size =
            image ? QStringLiteral("%1x%2").arg(image->Width()).arg(image->Height()) : QString();
        return Text("ErrImageSize").arg(size, picture);
    }
    case TEditProblem::EmptyText:
        return Text("ErrText");
    case TEditProblem::TargetSize: {
        TEditCheckFacts facts;
        CheckFactsOfTargetSize(facts);
        return Text("ErrTargetSize")
            .arg(QString::fromStdString(TargetSizeProblemOf(settings, facts)));
    }
    }
    return {};
}

void TfrmOption::ShowLoudnessTexts() {
    QComboBox* choice = FControls->cbxLoudnessTarget;
    for (int i = 0; i < choice->count(); ++i) {
        const int target = choice->itemData(i).toInt();
        const char* key = target == kBroadcastLoudnessTarget ? "LoudnessBroadcast" : "LoudnessLufs";
        choice->setItemText(i, Text(key).arg(target));
    }
}

} // namespace lumavid

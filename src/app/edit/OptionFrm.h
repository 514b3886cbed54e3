#pragma once

// app/edit: the edit dialog "Output settings", its controls and pages, and editing a listed job.

// The edit dialog "Output settings" (TfrmOption): the settings of one job on seven pages, a
// frame preview with a clip range, and in wizard mode a first step with the input, the profile
// and the output folder. It takes a job record and hands one back; it never reaches into the
// main window. UI thread only.

#include "app/edit/SettingBindings.h"
#include "core/edit/CompareRun.h"
#include "core/edit/EditForm.h"
#include "core/edit/FrameStepper.h"
#include "engine/options/OptionRecords.h"
#include "engine/picture/Bitmap.h"

#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumavid {

class TAVProbe;
class TCompareArea;
class TProfileCatalogue;
class TProfileEditing;
class TProfileSelectors;
struct TOptionControls;

// Chooses an output folder (wizard mode): the answer is the new folder, already checked, stored
// and applied by the caller; nothing when the choice was cancelled or refused.
using TOutputFolderChooser =
    std::function<std::optional<std::string>(QWidget* parent, const std::string& current)>;

class TfrmOption : public QDialog {
    Q_OBJECT
public:
    // The catalogue feeds the profile lists and must outlive the dialog. In wizard mode the dialog
    // opens on its first step.
    TfrmOption(TProfileCatalogue& catalogue, bool wizardMode, QWidget* parent = nullptr);
    ~TfrmOption() override;

    // Reads the input the probe has open (not owned: it must stay open while the dialog shows
    // it): resets the preview, the clip and the file information, and shows the first picture.
    void SetAVProbe(TAVProbe* probe);
    // Shows a job's settings (after SetAVProbe).
    void InitOptions(const TOutFileSet& record);
    // The job as the controls show it: the record given to InitOptions with every field of the
    // dialog replaced.
    TOutFileSet SaveOptions() const;
    TEditForm Form() const;

    // Wizard mode: the output folder shown on the first step, and who chooses a new one (without
    // a chooser the folder cannot be changed here).
    void SetOutputFolder(const std::string& folder);
    void SetOutputFolderChooser(TOutputFolderChooser chooser);
    std::string OutputFolder() const;
    bool WizardMode() const { return FWizardMode; }
    // In wizard mode: the option pages are shown (after Next).
    bool OnOptionPages() const { return FOnOptionPages; }

    // The commands of the buttons, also for tests.
    void btnNextClick();
    void btnBackClick();
    // Checks the settings; a problem is shown and the dialog stays open. True when it closed
    // with result OK.
    bool btnOkClick();
    void btnSaveAsDefaultClick();
    void btnStartTimeClick();
    void btnEndTimeClick();
    void StepFrame(TFrameStep step);
    // The overlay image file, as the file chooser sets it. A file that is not a readable picture,
    // or one larger than the video picture, is refused with a message; false then.
    bool SetImageFile(const std::string& fileName);
    void SetTextFont(const QFont& font, TColor color);

    TOptionControls& Controls() { return *FControls; }
    // "Compare" on the preview page.
    TCompareArea& CompareArea() { return *FCompare; }
    // The picture shown in the previews (the frame with the overlays); null without one.
    const QImage& PreviewPicture() const { return FPreviewPicture; }
    std::int64_t CurrentPTS() const { return FStepper ? FStepper->CurrentPTS() : 0; }

    // Shows the Settings button, which opens the profile editor at the dialog's profile (its
    // choice on OK becomes the dialog's), and keeps the profile lists in step with every change
    // the editor makes. editing works on the dialog's catalogue and must outlive the dialog.
    void SetProfileEditing(TProfileEditing& editing);

    // What "Save as default" does with the dialog's settings; without it the button does nothing.
    void SetDefaultsSaver(std::function<void(const TEditSettings&)> saver) {
        FSaveDefaults = std::move(saver);
    }

protected:
    void showEvent(QShowEvent* event) override;
    // Shift+Left and Shift+Right move the preview slider by a second (the arrows alone move it by
    // a picture).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateLanguage();
    void Connect();
    void ConnectPreview();
    void ConnectOverlay();
    void ApplyLayout();
    void UpdateOverlayControls();
    void UpdateCheckedEdits();
    TSettingBindings SettingBindings();
    void SetSettings(const TEditSettings& s);
    TEditSettings Settings() const;
    void ResetPreview();
    void UpdateSliderRange();
    void trcPreviewChange(int position);
    void ShowFrame();
    void ShowPTS(bool withCaption);
    void UpdateClipControls();
    void ShowClip(const TEditForm& form);
    void ShowTrimNote(const QString& text);
    void RefreshOverlay();
    void ComposePreview();
    void btnAddImageBrowseClick();
    void btnTransparentColorClick();
    void btnAddTextFontClick();
    void edOutPathButtonClick();
    void ShowTransparentColor();
    // Selects the target in the loudness choice, added to it when it is neither offered one.
    void ShowLoudnessTarget(int target);
    void ShowLoudnessTexts();
    void ShowTextFont();
    TEditProblem Check(const TEditSettings& settings) const;
    void FillOutputFacts(TEditCheckFacts& facts) const;
    QString ProblemText(TEditProblem problem, const TEditSettings& settings) const;
    TCompareRequest CompareRequest() const;

    std::unique_ptr<TOptionControls> FControls;
    std::unique_ptr<TProfileSelectors> FProfileSelectors;
    TSettingBindings FSettingBindings; // every setting and the control that shows it
    TAVProbe* FAVProbe = nullptr;
    std::unique_ptr<TFrameStepper> FStepper;
    TBitmap FBitmap;               // the last decoded picture
    QImage FPreviewPicture;        // FBitmap with the overlays
    TOutputCallerFields FOverlay;  // the overlays as the converter will draw them
    std::string FOverlayImageName; // the file FOverlayImage was read from
    std::shared_ptr<const TBitmap> FOverlayImage;
    TOutFileSet FRecord{TEditSettings{}}; // the record given to InitOptions
    std::int64_t FStartTime = INT64_MAX;
    std::int64_t FEndTime = INT64_MIN;
    std::int64_t StartPositionFrames = 0;
    bool FChanging = false;
    TColor FTransparentColor = 0;
    TFontDesc FTextFont;
    std::string FileName;
    std::function<void(const TEditSettings&)> FSaveDefaults;
    TOutputFolderChooser FChooseFolder;
    bool FWizardMode;
    bool FOnOptionPages = false;
    std::unique_ptr<TCompareArea> FCompare; // last: it stops its worker before the rest goes
};

} // namespace lumavid

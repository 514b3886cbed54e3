// The edit dialog on generated clips, offscreen: preview stepping, the clip range, the checks
// before Finish, the overlay preview, defaults, wizard steps, and EditJob's answers.

#include "app/edit/OptionFrm.h"

#include "app/edit/EditJob.h"
#include "app/edit/OptionControls.h"
#include "app/profiles/ProfileEditing.h"
#include "app/run/OverlayPainter.h"
#include "app/ui/Messages.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileScrambler.h"
#include "engine/probe/AVProbe.h"
#include "support/MediaFixtures.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

// At 25 fps one picture lasts 1,000,000 / 25 = 40,000 µs, so n * Frame is the PTS of picture n
// counted from 0. The tests use it to turn slider positions into times.
constexpr std::int64_t Frame = 40'000; // µs at 25 fps

// The media files are made once for the suite, while the catalogue, the probe and the captured
// defaults are new for each test. A dialog works on the fixture's Catalogue and Probe without
// owning them; the tests keep their dialogs in local variables, so the dialogs go before the
// members they use.
class OptionFrm : public ::testing::Test {
protected:
    // These files are shared by the tests below and must stay as they are written here. The test
    // that edits a catalogue therefore works on a copy.
    static void SetUpTestSuite() {
        Folder = new test::TTempFolder;
        test::TMediaSpec clip;
        clip.Duration = 2; // 50 pictures, key frames every 12
        clip.Width = 320;
        clip.Height = 240;
        test::MakeMediaFile(Folder->File("clip.mp4"), clip);
        // Key frames 122 pictures apart put the second one at 122 * 40 ms = 4.88 s, far behind the
        // 2 s place the slider test visits. A plain seek and an exact one thus give visibly
        // different pictures.
        test::TMediaSpec keys; // 10 s of H.264 with key frames at 0 and 4.88 s only
        keys.Audio = false;
        keys.VideoCodec = "libx264";
        keys.Duration = 10;
        keys.KeyFrameInterval = 122;
        test::MakeMediaFile(Folder->File("keys.mp4"), keys);
        test::TMediaSpec tone;
        tone.Video = false;
        tone.Duration = 1.5;
        test::MakeMediaFile(Folder->File("tone.wav"), tone);
        test::MakeStillImage(Folder->File("still.png"), 64, 48);
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(Qt::red);
        red.save(QString::fromStdString(Folder->File("red.png")));
        // 400 pixels is wider than the 320 of clip.mp4, which makes this readable picture too
        // large as an overlay.
        QImage large(400, 20, QImage::Format_RGB32);
        large.fill(Qt::blue);
        large.save(QString::fromStdString(Folder->File("large.png")));
        // The name ends like a picture's but the content is text, so only reading the file can
        // tell that it is none.
        std::ofstream(Folder->File("notes.png")) << "not a picture";
        // The stream is flushed and closed when this function returns, which is before the first
        // SetUp loads the file.
        std::ofstream catalogue(Folder->File("Lumavid.qrv"));
        // One category with one item gives the profile 0/0 that Record() selects. The value is
        // encoded because the catalogue stores its profile values in that form.
        catalogue << "[Video]\nii=5\nSmall="
                  << EncodeProfileValue("Small||Caption||5&MP4@320*240&mpeg4&Original&384&44100&"
                                        "aac&2&128+&&&&&&&")
                  << "\n";
    }
    static void TearDownTestSuite() { delete Folder; }

    // A fatal failure here makes GoogleTest skip the test body, so no test goes on with a probe
    // whose libraries did not load.
    void SetUp() override {
        Catalogue.Load(Folder->File("Lumavid.qrv"));
        ASSERT_TRUE(Probe.LoadAVLib("")) << Probe.LastErrMsg();
    }

    // The order matters: the probe has the file open before the dialog receives it, and
    // InitOptions comes last, when the saver and the probe are in place. The checks use EXPECT
    // because ASSERT needs a function returning void. A second call reloads the same probe, so a
    // dialog opened earlier in a test should no longer be stepped.
    std::unique_ptr<TfrmOption> Open(const std::string& name, const TOutFileSet& record,
                                     bool wizard = false) {
        EXPECT_TRUE(Probe.LoadFile(Folder->File(name))) << Probe.LastErrMsg();
        auto dialog = std::make_unique<TfrmOption>(Catalogue, wizard);
        dialog->SetDefaultsSaver([this](const TEditSettings& settings) { Defaults = settings; });
        dialog->SetAVProbe(&Probe);
        dialog->InitOptions(record);
        return dialog;
    }

    // Starts from default settings and adds an output name and a profile, which the dialog has to
    // hand back unchanged when the test leaves them alone.
    static TOutFileSet Record(const std::string& name) {
        TOutFileSet record{TEditSettings{}};
        record.FileName = Folder->File(name);
        record.OutputFileName = "kept.mp4";
        record.ProfileCategory = 0;
        record.ProfileItem = 0;
        return record;
    }

    static inline test::TTempFolder* Folder = nullptr;
    TProfileCatalogue Catalogue;
    TAVProbe Probe;
    TEditSettings Defaults;
};

// Walks the normal path: step, mark the start, seek, mark the end, tick the clip, finish. The
// saved record must then hold the marked places.
TEST_F(OptionFrm, StepsFramesAndSetsAClipThatFinishSaves) {
    auto dialog = Open("clip.mp4", Record("clip.mp4"));
    TOptionControls& c = dialog->Controls();
    EXPECT_TRUE(c.trcPreview->isEnabled());
    EXPECT_NEAR(c.trcPreview->maximum(), 50, 1); // the pictures of the stream's duration
    EXPECT_EQ(c.trcPreview->pageStep(), 5);
    EXPECT_EQ(dialog->PreviewPicture().size(), QSize(320, 240));
    // No start and end have been marked yet, so there is no range to cut.
    EXPECT_FALSE(c.chkCutClip->isEnabled());
    EXPECT_TRUE(c.mmoAVFileInfo->toPlainText().contains("320x240"));

    dialog->StepFrame(TFrameStep::Next);
    EXPECT_EQ(dialog->CurrentPTS(), Frame);
    // A step shows the picture's PTS with a prefix. A slider seek shows the plain time, as
    // SliderShowsThePictureOfThePlaceItNames checks.
    EXPECT_EQ(c.lblPTS->text(), "PTS : 00:00:00.040");
    EXPECT_EQ(c.trcPreview->value(), 1);
    c.trcPreview->setValue(2); // one step on: the next picture
    EXPECT_EQ(dialog->CurrentPTS(), 2 * Frame);
    // The start is taken from the picture on show: 2 * 40,000 µs = 80 ms.
    dialog->btnStartTimeClick();
    EXPECT_EQ(c.edtStartTime->text(), "00:00:00.080");
    c.trcPreview->setValue(30); // a longer move seeks
    // 30 * 40,000 µs = 1.2 s is the lower bound. The exact picture the seek reaches is left open
    // here, so the saved end is later compared with CurrentPTS() and not with a fixed number.
    EXPECT_GE(dialog->CurrentPTS(), 30 * Frame);
    dialog->btnEndTimeClick();
    ASSERT_TRUE(c.chkCutClip->isEnabled());
    c.chkCutClip->setChecked(true);
    c.chkCopyTimestamp->setChecked(true);

    EXPECT_TRUE(dialog->btnOkClick());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const TOutFileSet saved = dialog->SaveOptions();
    EXPECT_EQ(saved.TrimStart, 2 * Frame);
    EXPECT_EQ(saved.TrimEnd, dialog->CurrentPTS());
    // The slider position at the moment the start was marked, not the 30 it stands on now.
    EXPECT_EQ(saved.StartPositionFrames, 2);
    EXPECT_TRUE(saved.TrimOn);
    EXPECT_TRUE(saved.CopyTimestamps);
    EXPECT_EQ(saved.OutputFileName, "kept.mp4");
    EXPECT_EQ(saved.ProfileCategory, 0);
}

// A place before the second key frame shows its own picture, not the key frame's.
// Every setting the pages show comes back from them as it went in: none is dropped, swapped
// with another or read from the wrong control.
TEST_F(OptionFrm, EverySettingShownIsReadBackUnchanged) {
    TOutFileSet record = Record("clip.mp4");
    // A reference to the settings part of the record, so each assignment below fills the record
    // that the dialog opens with.
    TEditSettings& s = record;
    s.Norm = 2;
    s.AspectRatio = 3;
    s.VolumeOn = true;
    s.Volume = 300;
    s.NormaliseLoudness = true;
    s.LoudnessTarget = -23;
    s.TargetSizeBytes = 12'500'000;
    s.CropOn = true;
    // The eight crop and pad margins all differ, so two controls read in each other's place would
    // break the comparison.
    s.CropTop = 2, s.CropBottom = 4, s.CropLeft = 6, s.CropRight = 8;
    s.PadOn = true;
    s.PadTop = 10, s.PadBottom = 12, s.PadLeft = 14, s.PadRight = 16;
    s.FlipVertical = s.FlipHorizontal = s.Negate = true;
    s.ScaleOn = s.RotateOn = s.TimestampsOn = true;
    s.ScaleSize = "160:120";
    s.RotateAngle = "90";
    s.TimestampExpression = "2*PTS";
    s.ImageOverlayOn = true;
    s.ImageOverlayFile = Folder->File("red.png");
    s.ImageOverlayLeft = 21, s.ImageOverlayTop = 23;
    // Three different channel values show a swap of red and blue, which a grey would hide.
    s.ImageTransparentColor = MakeColor(1, 2, 3);
    s.ImageOpacity = 77;
    s.TextOverlayOn = true;
    s.TextOverlay = "caption";
    s.TextOverlayLeft = 31, s.TextOverlayTop = 33;
    s.TextOverlayFont = {MakeColor(9, 8, 7), "Serif", 20, fsItalic};
    s.CopyTimestamps = true;
    s.CopyFittingStreams = false;
    s.QualityTargetOn = true;
    s.QualityTarget = 0.97;
    // Guards the test itself: with plain defaults, a dialog that ignored the record could still
    // pass.
    ASSERT_NE(s, TEditSettings{});

    auto dialog = Open("clip.mp4", record);
    // The cast limits the comparison to the edit settings and leaves out the file names and the
    // profile.
    EXPECT_EQ(static_cast<const TEditSettings&>(dialog->SaveOptions()), s);
}

// A second probe supplies the truth. Its forward seek to 2 s lands at 4.88 s, which shows that the
// dialog needs more than a plain seek to reach the picture the slider names.
TEST_F(OptionFrm, SliderShowsThePictureOfThePlaceItNames) {
    TAVProbe reference;
    ASSERT_TRUE(reference.LoadFile(Folder->File("keys.mp4")));
    ASSERT_TRUE(reference.Seek(2000000) && reference.Decode());
    ASSERT_EQ(reference.FrameInfo().PTS, 4880000); // a forward seek lands on the key frame

    auto dialog = Open("keys.mp4", Record("keys.mp4"));
    TOptionControls& c = dialog->Controls();
    ASSERT_NEAR(c.trcPreview->maximum(), 250, 1);
    // Back to the start, since picture 50 is reached here by decoding every picture before it.
    ASSERT_TRUE(reference.Seek(0));
    // The first decode gives picture 0, so 51 decodes end on picture 50, at 50 * 40 ms = 2 s.
    for (int i = 0; i <= 50; ++i)
        ASSERT_TRUE(reference.Decode());
    TBitmap expected;
    ASSERT_TRUE(reference.CopyToBitmap(expected));
    // The step back to 20 (0.8 s) makes the second visit to 50 a real move, and checks that going
    // backwards is as exact as going forwards.
    for (const int position : {50, 20, 50}) { // forward, back, forward again
        c.trcPreview->setValue(position);
        EXPECT_EQ(dialog->CurrentPTS(), position * Frame) << position;
    }
    EXPECT_EQ(c.lblPTS->text(), "00:00:02.000");
    EXPECT_EQ(dialog->PreviewPicture(), BitmapImage(expected));
}

// The start is marked at 25 * 40 ms = 1 s and the end at 0.4 s. The dialog takes both marks but
// keeps the clip box disabled, explains it in the note and saves the clip as off.
TEST_F(OptionFrm, EndBeforeStartLeavesTheClipDisabledWithANote) {
    auto dialog = Open("clip.mp4", Record("clip.mp4"));
    TOptionControls& c = dialog->Controls();
    c.trcPreview->setValue(25);
    dialog->btnStartTimeClick();
    c.trcPreview->setValue(10);
    dialog->btnEndTimeClick();
    EXPECT_FALSE(c.chkCutClip->isEnabled());
    EXPECT_FALSE(c.lblTrimNote->text().isEmpty());
    EXPECT_FALSE(dialog->SaveOptions().TrimOn);
}

TEST_F(OptionFrm, ReopeningAJobMovesThePreviewToItsClipStart) {
    TOutFileSet record = Record("clip.mp4");
    // 40 * 40 ms = 1.6 s. The start time and the slider position in the record name the same
    // place, so the preview and the start field must agree after opening.
    record.TrimStart = 40 * Frame;
    record.TrimEnd = 45 * Frame;
    record.StartPositionFrames = 40;
    record.TrimOn = true;
    auto dialog = Open("clip.mp4", record);
    TOptionControls& c = dialog->Controls();
    EXPECT_EQ(c.trcPreview->value(), 40);
    EXPECT_GE(dialog->CurrentPTS(), 40 * Frame);
    EXPECT_TRUE(c.chkCutClip->isEnabled());
    EXPECT_TRUE(c.chkCutClip->isChecked());
    EXPECT_EQ(c.edtStartTime->text(), "00:00:01.600");

    // The end is now 0.8 s, before the start at 1.6 s. Opening must drop the saved tick, or the
    // job would keep a range that cannot be cut.
    record.TrimEnd = 20 * Frame; // saved ticked with an invalid range
    auto invalid = Open("clip.mp4", record);
    EXPECT_FALSE(invalid->Controls().chkCutClip->isChecked());
    EXPECT_FALSE(invalid->SaveOptions().TrimOn);
}

// Without pictures the slider counts tenths of a second: 1.5 s gives a maximum of 15, and position
// 5 is 0.5 s. Marking 0.5 s and 1.2 s makes a valid range, so cutting works without video.
TEST_F(OptionFrm, AudioOnlyMovesTimeWithoutPictures) {
    auto dialog = Open("tone.wav", Record("tone.wav"));
    TOptionControls& c = dialog->Controls();
    EXPECT_EQ(c.trcPreview->maximum(), 15);
    EXPECT_TRUE(dialog->PreviewPicture().isNull());
    EXPECT_FALSE(c.btnNextFrame->isEnabled());
    EXPECT_FALSE(c.lblTrimNote->text().isEmpty());
    c.trcPreview->setValue(5);
    EXPECT_EQ(c.lblPTS->text(), "00:00:00.500");
    dialog->btnStartTimeClick();
    c.trcPreview->setValue(12);
    dialog->btnEndTimeClick();
    EXPECT_TRUE(c.chkCutClip->isEnabled());
}

// A single picture has no length to move through or cut, so the stepping and marking controls are
// off while the picture itself is still shown.
TEST_F(OptionFrm, StillImageShowsItsPictureButNoClip) {
    auto dialog = Open("still.png", Record("still.png"));
    TOptionControls& c = dialog->Controls();
    EXPECT_FALSE(c.trcPreview->isEnabled());
    EXPECT_FALSE(c.btnStartTime->isEnabled());
    EXPECT_FALSE(c.btnNextKeyFrame->isEnabled());
    EXPECT_EQ(dialog->PreviewPicture().size(), QSize(64, 48));
}

// Each case spoils one setting in a fresh dialog. Finish must then return false, keep the dialog
// from being accepted, give exactly one warning and turn to the page that holds the bad setting.
TEST_F(OptionFrm, BadSettingsAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture. They can still use
        // Folder because it is static.
        void (*change)(TOptionControls&);
        int page;
    };
    const Case cases[] = {
        {"volume 0",
         [](TOptionControls& c) {
             c.chkAudioVolume->setChecked(true);
             c.edtAudioVolume->setText("0");
         },
         opNorm},
        {"volume not a number",
         [](TOptionControls& c) {
             c.chkAudioVolume->setChecked(true);
             c.edtAudioVolume->setText("loud");
         },
         opNorm},
        {"volume above the limit",
         [](TOptionControls& c) {
             c.chkAudioVolume->setChecked(true);
             c.edtAudioVolume->setText("70000");
         },
         opNorm},
        {"crop",
         [](TOptionControls& c) {
             c.chkCrop->setChecked(true);
             // 200 + 120 = 320 is the full width of the clip, so the crop would leave no picture.
             c.edtCropLeft->setText("200");
             c.edtCropRight->setText("120");
         },
         opCropPad},
        {"pad",
         [](TOptionControls& c) {
             c.chkPad->setChecked(true);
             c.edtPadTop->setText("300");
         },
         opCropPad},
        {"empty text",
         [](TOptionControls& c) {
             c.chkAddTxt->setChecked(true);
             // A single space, so text that is blank but not of zero length is refused too.
             c.edtDelphiHookTxt->setText(" ");
         },
         opAddTextImage},
        {"image that is no picture",
         [](TOptionControls& c) {
             c.chkAddImage->setChecked(true);
             // Written straight into the field, past SetImageFile, which would refuse the file
             // itself. This way the check at Finish is the one under test.
             c.edtImageFile->setText(QString::fromStdString(Folder->File("notes.png")));
         },
         opAddTextImage},
        // The catalogue's item codes its video with mpeg4, which has no constant-quality mode.
        {"quality target on an encoder without one",
         [](TOptionControls& c) { c.chkQualityTarget->setChecked(true); }, opOthers},
    };
    for (const Case& test : cases) {
        auto dialog = Open("clip.mp4", Record("clip.mp4"));
        test.change(dialog->Controls());
        // Created after the change and anew for each case, so the count below covers only what
        // Finish reports.
        TMessageRecorder messages;
        EXPECT_FALSE(dialog->btnOkClick()) << test.name;
        EXPECT_NE(dialog->result(), QDialog::Accepted) << test.name;
        // Fatal because the next lines read the first message. It ends the whole test, so the
        // remaining cases do not run after it.
        ASSERT_EQ(messages.Messages().size(), 1u) << test.name;
        EXPECT_EQ(messages.Messages()[0].Kind, TMessageKind::Warning);
        EXPECT_FALSE(messages.Messages()[0].Text.isEmpty());
        EXPECT_EQ(dialog->Controls().PageControl->currentIndex(), test.page) << test.name;
    }
}

// The first file cannot be read as a picture, the second is 400 pixels wide for a 320 pixel clip.
// Each refusal gives its own message, and neither name reaches the field.
TEST_F(OptionFrm, ImageChooserRefusesNonPicturesAndOversizedPictures) {
    auto dialog = Open("clip.mp4", Record("clip.mp4"));
    TOptionControls& c = dialog->Controls();
    c.chkAddImage->setChecked(true);
    TMessageRecorder messages;
    EXPECT_FALSE(dialog->SetImageFile(Folder->File("notes.png")));
    EXPECT_FALSE(dialog->SetImageFile(Folder->File("large.png")));
    EXPECT_EQ(messages.Messages().size(), 2u);
    EXPECT_TRUE(c.edtImageFile->text().isEmpty());
}

TEST_F(OptionFrm, PreviewShowsTheOverlaysAndTheCrop) {
    auto dialog = Open("clip.mp4", Record("clip.mp4"));
    TOptionControls& c = dialog->Controls();
    c.chkAddImage->setChecked(true);
    ASSERT_TRUE(dialog->SetImageFile(Folder->File("red.png")));
    // Full opacity, so the pixel read below is pure red with nothing of the video mixed in.
    c.ImageOpacity->setValue(255);
    c.sEdAddImageLeft->setValue(100);
    c.sEdAddImageTop->setValue(50);
    // setChecked() does not emit clicked() but click() does, so the box is clicked off and on to
    // end up ticked.
    c.chkAddImage->click(); // off
    c.chkAddImage->click(); // on again: the click refreshes the preview
    // The 16 x 16 picture placed at 100, 50 covers x 100 to 115 and y 50 to 65, so this point lies
    // inside it.
    EXPECT_EQ(dialog->PreviewPicture().pixelColor(105, 55), QColor(Qt::red));

    c.chkAddTxt->click();
    // A family that is not installed must raise the font note, and the text must still be drawn
    // with whatever font replaces it.
    dialog->SetTextFont(QFont("No Such Font Family"), MakeColor(0, 0, 0));
    EXPECT_FALSE(c.lblFontNote->text().isEmpty());
    c.sEdAddTextLeft->setValue(0);
    c.sEdAddTextTop->setValue(0);
    const QImage withText = dialog->PreviewPicture();
    // The box is counted as exact white. The letters are counted by low lightness, since smoothed
    // edges need not be exact black.
    int white = 0, black = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const QColor p = withText.pixelColor(x, y);
            white += p == QColor(Qt::white);
            black += p.lightness() < 80;
        }
    EXPECT_GT(white, 0); // the text's white box
    EXPECT_GT(black, 0); // and its black letters

    // Taken with both overlays on, so the crop is the only difference between the two pictures.
    const QImage uncropped = dialog->PreviewPicture();
    c.chkCrop->setChecked(true);
    c.edtCropLeft->setText("160");
    const QImage cropped = dialog->PreviewPicture();
    // A left crop of 160 darkens columns 0 to 159. Column 150 is inside that strip and column 200
    // outside, and row 200 lies well below the red picture.
    EXPECT_LT(cropped.pixelColor(150, 200).lightness(), uncropped.pixelColor(150, 200).lightness());
    EXPECT_EQ(cropped.pixelColor(200, 200), uncropped.pixelColor(200, 200));
}

TEST_F(OptionFrm, CropEditsTakeDigitsOnlyTypedOrPasted) {
    auto dialog = Open("clip.mp4", Record("clip.mp4"));
    QLineEdit* edit = dialog->Controls().edtCropTop;
    // A disabled field takes no keys, so it is enabled here without ticking the crop box.
    edit->setEnabled(true);
    edit->clear();
    QTest::keyClicks(edit, "1a-2");
    // Typed characters are judged one at a time, so the letter and the minus sign are dropped and
    // the digits stay.
    EXPECT_EQ(edit->text(), "12");
    edit->insert("3x"); // what a paste does
    // Inserted text is judged as a whole: one bad character rejects it all, and the 3 is not added
    // either.
    EXPECT_EQ(edit->text(), "12");
}

// The values arrive through the saver that Open() installs, which copies them into Defaults. The
// dialog is not finished for this.
TEST_F(OptionFrm, SaveAsDefaultKeepsTheSettings) {
    auto dialog = Open("clip.mp4", Record("clip.mp4"));
    TOptionControls& c = dialog->Controls();
    c.NormButtons->button(2)->setChecked(true);
    c.chkNegate->setChecked(true);
    c.ImageOpacity->setValue(42);
    dialog->btnSaveAsDefaultClick();
    EXPECT_EQ(Defaults.Norm, 2);
    EXPECT_TRUE(Defaults.Negate);
    EXPECT_EQ(Defaults.ImageOpacity, 42);
}

// The Settings button comes with the profile editor, and the lists follow what the editor changes.
TEST_F(OptionFrm, SettingsButtonOpensTheProfileEditorWhoseChangesTheListsFollow) {
    const std::string file = Folder->File("editing.qrv");
    std::filesystem::copy_file(Folder->File("Lumavid.qrv"), file,
                               std::filesystem::copy_options::overwrite_existing);
    // The catalogue is loaded again from the copy, so that it and the editor work on the same file
    // and the shared one stays unchanged.
    Catalogue.Load(file);
    TProfileEditing editing(Catalogue, file);
    auto dialog = Open("clip.mp4", Record("clip.mp4"));
    // isHidden() is asked because the dialog is never shown here: isVisible() would be false with
    // or without the editor.
    EXPECT_TRUE(dialog->Controls().btnSettings->isHidden());
    dialog->SetProfileEditing(editing);
    EXPECT_FALSE(dialog->Controls().btnSettings->isHidden());
    // Saves the values of item 0/0 under a new name. It appears in the category "User defined",
    // which follows the only loaded one and so has index 1, and the open dialog selects it.
    editing.Store().SaveAs(0, 0, ReadProfileValues(Catalogue.Cell(0, 0), false), "Mine", "c");
    EXPECT_EQ(dialog->Controls().cbxProfile1->currentText(), "User defined");
    EXPECT_EQ(dialog->Controls().cbxProfile2->currentText(), "Mine");
    EXPECT_EQ(dialog->SaveOptions().ProfileCategory, 1);
}

TEST_F(OptionFrm, WizardModeStartsOnTheFirstStep) {
    auto dialog = Open("clip.mp4", Record("clip.mp4"), true);
    dialog->SetOutputFolder("/out");
    TOptionControls& c = dialog->Controls();
    // isVisible() is true only when all parents are shown too, so the checks below need the dialog
    // on screen.
    dialog->show();
    EXPECT_TRUE(c.pnlFirstStep->isVisible());
    EXPECT_TRUE(c.edOutPath->isVisible());
    EXPECT_FALSE(c.PageControl->isVisible());
    EXPECT_TRUE(c.btnNext->isVisible());
    EXPECT_FALSE(c.btnBack->isVisible());
    dialog->btnNextClick();
    EXPECT_FALSE(c.pnlFirstStep->isVisible());
    EXPECT_TRUE(c.PageControl->isVisible());
    EXPECT_TRUE(c.btnBack->isVisible());
    EXPECT_FALSE(c.btnNext->isVisible());
    dialog->btnBackClick();
    EXPECT_TRUE(c.pnlFirstStep->isVisible());
    EXPECT_EQ(dialog->OutputFolder(), "/out");
    // Without a chooser the folder button would have nothing to open, so it stays hidden until one
    // is set.
    EXPECT_FALSE(c.edOutPathButton->isVisible());
    // The chooser gets the current folder and returns the new one, so "/out" becomes "/out/new"
    // and shows that both directions work.
    dialog->SetOutputFolderChooser([](QWidget*, const std::string& current) {
        return std::optional<std::string>(current + "/new");
    });
    c.edOutPathButton->trigger();
    EXPECT_EQ(dialog->OutputFolder(), "/out/new");
    dialog->hide();
}

TEST_F(OptionFrm, EditJobChangesTheRecordOnlyOnFinish) {
    ASSERT_TRUE(Probe.LoadFile(Folder->File("clip.mp4")));
    TOutFileSet record = Record("clip.mp4");
    const TOutFileSet before = record;
    // EditJob blocks in a modal dialog, so the answer is queued beforehand. The zero timer fires
    // once the dialog's own event loop runs, and then ticks a setting and finishes or cancels.
    const auto answer = [](bool finish) {
        QTimer::singleShot(0, [finish] {
            auto* dialog = qobject_cast<TfrmOption*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->Controls().chkNegate->setChecked(true);
            if (finish)
                dialog->btnOkClick();
            else
                dialog->reject();
        });
    };
    // The first round ticks Negate and cancels. The record must come out equal to the copy taken
    // before, so edits may not be written to it while the dialog is open.
    answer(false);
    EXPECT_FALSE(EditJob(nullptr, record, Probe, Catalogue));
    EXPECT_EQ(static_cast<const TEditSettings&>(record), static_cast<const TEditSettings&>(before));
    answer(true);
    EXPECT_TRUE(EditJob(nullptr, record, Probe, Catalogue));
    EXPECT_TRUE(record.Negate);
    EXPECT_EQ(record.OutputFileName, "kept.mp4");
}

} // namespace
} // namespace lumavid

// What the window tells a person about a run: each row's outcome in words, the report of the
// files that failed and why, the warning before a run that will not fit, and the desktop that
// cannot open what the person asked for.

#include "app/list/FilesModel.h"
#include "core/settings/AppPaths.h"
#include "e2e/UserSession.h"
#include "support/TinyFileSystem.h"

#include <QAbstractItemView>
#include <QFile>

namespace lumavid::e2e {
namespace {

class RunReportTest : public TUserSession {
protected:
    // The Progress cell as a screen reader reads it: the row's state in words.
    QString SpokenState(int row) {
        const QAbstractItemModel* model = Window().Controls().lvFiles->model();
        return model->index(row, TFilesModel::ProgressColumn)
            .data(Qt::AccessibleTextRole)
            .toString();
    }
    // The failures report, when one was shown: its texts.
    QString Report() const {
        for (const TShownBox& box : Boxes())
            if (box.Caption == "Conversion complete") return box.Text;
        return {};
    }
    static test::TMediaSpec Clip(double seconds) {
        test::TMediaSpec spec;
        spec.Duration = seconds;
        spec.Width = 176;
        spec.Height = 144;
        return spec;
    }
};

// Three clips into DV on an output folder of 3 MB, where not even one second fits.
TEST_F(RunReportTest, ConvertOntoAFullDiskReportsEachFailedFile) {
    const test::TTinyFileSystem tiny(Temp.File("tiny"), 3);
    if (!tiny.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    SetOption("Options", "VideoOPP", tiny.Path());
    SetOption("Options", "AfterDone", "0"); // nothing opens the folder after the run
    const std::vector<std::string> inputs = {MakeInput("a.avi", Clip(1.5)),
                                             MakeInput("b.avi", Clip(1.5)),
                                             MakeInput("c.avi", Clip(1.5))};
    Window();
    ChooseProfile("DV", "DV Camcorder Video");
    AddFiles(inputs);
    ASSERT_EQ(RowCount(), 3);
    ForgetBoxes(); // the add window
    ASSERT_TRUE(StartAndWait());

    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0].Kind, "Question");
    EXPECT_TRUE(Boxes()[0].Text.startsWith("The output folder " +
                                           QString::fromStdString(tiny.Path()) + " has "))
        << Boxes()[0].Text.toStdString();
    const QString report = Report();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SpokenState(i), "failed: No space left on device") << i;
        EXPECT_TRUE(report.contains(QString::fromStdString(inputs[std::size_t(i)]) +
                                    " -- No space left on device"))
            << report.toStdString();
    }
    const QString all = BoxTexts().join(" | ");
    EXPECT_FALSE(all.contains("completed")) << all.toStdString();
    EXPECT_FALSE(all.contains("av_interleaved_write_frame")) << all.toStdString();
    EXPECT_EQ(Boxes().size(), 2u) << all.toStdString(); // the question and the report, no more
    EXPECT_TRUE(FinalNames(tiny.Path()).empty());
}

// A clip without sound into an MP3 item; a clip with a damaged picture that still converts.
TEST_F(RunReportTest, ASilentClipAndADamagedOneAreExplainedOnTheirRowsAndInTheReport) {
    test::TMediaSpec silent = Clip(1);
    silent.Audio = false;
    test::TMediaSpec damaged = Clip(1);
    damaged.Container = "matroska";
    damaged.Audio = false;
    damaged.VideoCodec = "png";
    damaged.PixelFormat = AV_PIX_FMT_RGB24;
    damaged.DamagedVideoPacket = 12;
    const std::string mute = MakeInput("mute.mp4", silent);
    const std::string broken = MakeInput("broken.mkv", damaged);
    Window();
    ChooseProfile("MP3", "MP3 128 kbps");
    AddFiles({mute});
    Window().Controls().lvFiles->clearSelection(); // the next profile is for the next file only
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({broken});
    ASSERT_EQ(RowCount(), 2);
    ASSERT_TRUE(StartAndWait());

    EXPECT_EQ(SpokenState(0), "failed: has no audio stream for an audio-only profile");
    EXPECT_TRUE(SpokenState(1).startsWith("done: ")) << SpokenState(1).toStdString();
    EXPECT_TRUE(SpokenState(1).endsWith("decode errors: the output may be damaged"));
    const QString report = Report();
    EXPECT_TRUE(report.contains(QString::fromStdString(mute) +
                                " -- has no audio stream for an audio-only profile"))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QString::fromStdString(broken) + " -- ")) << report.toStdString();
    EXPECT_FALSE(BoxTexts().join(" | ").contains("does not contain any stream"));
    EXPECT_EQ(FinalNames(OutputFolder()), std::vector<std::string>{"broken.mp4"});
}

// The second Start of a list: the rows waiting for their turn show nothing of the first run.
TEST_F(RunReportTest, ASecondRunShowsNoFiguresOfTheFirstOnWaitingRows) {
    SetOption("Options", "ThreadCount", "1");
    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({MakeInput("one.avi", Clip(1.5)), MakeInput("two.avi", Clip(1))});
    const QString estimate = Cell(1, 6);
    ASSERT_TRUE(estimate.endsWith("MB(E)")) << estimate.toStdString();
    ASSERT_TRUE(StartAndWait());
    EXPECT_EQ(SpokenState(1), "done");
    EXPECT_FALSE(Cell(1, 6).endsWith("(E)"));
    EXPECT_NE(Cell(1, 6), "0.00MB"); // the size of the file it wrote

    Click(Window().Controls().btnStart);
    EXPECT_EQ(SpokenState(1), "waiting");
    EXPECT_EQ(Cell(1, 5), "00:00/00:00");
    EXPECT_EQ(Cell(1, 6), estimate);
    ASSERT_TRUE(WaitForRunEnd());
}

// No program on this desktop opens folders or documents: the person is told what could not be
// opened instead of nothing happening.
TEST_F(RunReportTest, OpenOutputFolderAfterTheRunAndHelpContentSayWhenNothingCanShowThem) {
    SetOption("Options", "AfterDone", "1");
    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({MakeInput("one.avi", Clip(0.5))});
    ASSERT_TRUE(StartAndWait());
    const QString folder = QString::fromStdString(OutputFolder());
    ASSERT_TRUE(
        WaitUntil([&] { return BoxTexts().join('\n').contains(folder + " could not"); }, 5000))
        << BoxTexts().join(" | ").toStdString();

    ForgetBoxes();
    ASSERT_TRUE(QFile::copy(LUMAVID_SOURCE_DIR "/data/Help.html",
                            QString::fromStdString(AppPath()) + "Help.html"));
    Trigger("Help", "Help Content");
    ASSERT_TRUE(WaitUntil([&] { return !Boxes().empty(); }, 5000));
    EXPECT_EQ(Boxes()[0].Kind, "Warning");
    EXPECT_TRUE(Boxes()[0].Text.contains("Help.html could not be opened"))
        << Boxes()[0].Text.toStdString();
}

} // namespace
} // namespace lumavid::e2e

// Converting files as a person does: add them through the file dialog, pick a profile, Start.

#include "app/list/FilesModel.h"
#include "e2e/UserSession.h"

namespace lumavid::e2e {
namespace {

using ConvertTest = TUserSession;

TEST_F(ConvertTest, TwoPhoneClipsConvertIntoTwoPlayableFilesAndTheWindowSaysSo) {
    const test::TMediaSpec phone = PhoneClip(1.5);
    test::TMediaSpec silent = phone;
    silent.Audio = false;
    silent.Duration = 1.0;
    const std::string first = MakeInput("holiday clip.mp4", phone);
    const std::string second = MakeInput("silent.mkv", silent);

    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({first, second});
    ASSERT_EQ(RowCount(), 2);
    ASSERT_TRUE(StartAndWait());

    const std::string folder = OutputFolder();
    const std::vector<std::string> names = Names(folder); // no working file is left behind
    ASSERT_EQ(names, (std::vector<std::string>{"holiday clip.mp4", "silent.mp4"}));
    for (const std::string& name : names) {
        const test::TMediaFacts facts = test::ReadMediaFacts(folder + "/" + name);
        const double expected = name.find("holiday") != std::string::npos ? 1.5 : 1.0;
        EXPECT_NEAR(double(facts.Duration) / 1e6, expected, 0.15) << name;
    }
    EXPECT_TRUE(Said("All file conversions are completed."))
        << BoxTexts().join(" | ").toStdString();
}

// A name of 248 bytes (two-byte letters) with "_ipod.mp4" after it is longer than a file name can
// be: the output is named with the stem cut at a letter, and the window says the run completed
// only because the file is there under that name.
TEST_F(ConvertTest, AnInputNameTooLongForItsOutputConvertsIntoAShortenedName) {
    const std::string letter = "\xC3\xA9";
    std::string stem = "x";
    for (int i = 0; i < 123; ++i)
        stem += letter;
    stem += "y";
    ASSERT_EQ(stem.size(), 248u);
    const std::string input = MakeInput(stem + ".mp4", PhoneClip(1.0));

    Window();
    ChooseProfile("iPod", "iPod Video 320x240");
    AddFiles({input});
    ASSERT_EQ(RowCount(), 1);
    ASSERT_TRUE(StartAndWait());

    std::string expected = "x";
    for (int i = 0; i < 122; ++i)
        expected += letter;
    expected += "_ipod.mp4";
    const std::string folder = OutputFolder();
    ASSERT_EQ(Names(folder), std::vector<std::string>{expected});
    EXPECT_NEAR(double(test::ReadMediaFacts(folder + "/" + expected).Duration) / 1e6, 1.0, 0.15);
    EXPECT_EQ(Cell(0, TFilesModel::OutputColumn).toStdString(), expected);
    EXPECT_TRUE(Said("All file conversions are completed."))
        << BoxTexts().join(" | ").toStdString();
}

// A video stream without a container whose header claims a bit rate far above its own, so that
// the libraries' guess from its size makes its 5.4 s last hundredths of a second.
TEST_F(ConvertTest, AStreamWithoutAContainerIsListedAndConvertedForItsWholeLength) {
    const std::string input = MakeInput("camera.m1v", test::ElementaryMpeg1Stream(5.4));

    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({input});
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Cell(0, 1).toStdString(), "00:05");
    ASSERT_TRUE(StartAndWait());
    const test::TMediaFacts facts = test::ReadMediaFacts(OutputFolder() + "/camera.mp4");
    EXPECT_NEAR(double(facts.Duration) / 1e6, 5.4, 0.15);
}

} // namespace
} // namespace lumavid::e2e

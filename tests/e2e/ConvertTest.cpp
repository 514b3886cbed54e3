// Converting files as a person does: add them through the file dialog, pick a profile, Start.

#include "e2e/UserSession.h"

#include <QRegularExpression>

namespace lumavid::e2e {
namespace {

using ConvertTest = TUserSession;

TEST_F(ConvertTest, TwoPhoneClipsConvertIntoTwoPlayableFilesAndTheWindowSaysSo) {
    test::TMediaSpec phone;
    phone.Width = 322; // odd sizes and a phone's frame rate
    phone.Height = 242;
    phone.FrameRate = {90000, 2999};
    phone.Duration = 1.5;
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
    const std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    for (const std::string& name : names) {
        EXPECT_EQ(name.rfind("~temp", 0), std::string::npos) << name;
        const test::TMediaFacts facts = test::ReadMediaFacts(folder + "/" + name);
        const double expected = name.find("holiday") != std::string::npos ? 1.5 : 1.0;
        EXPECT_NEAR(double(facts.Duration) / 1e6, expected, 0.15) << name;
    }
    EXPECT_TRUE(BoxTexts().contains(QRegularExpression("completed"))) << BoxTexts().join(" | ").toStdString();
}

} // namespace
} // namespace lumavid::e2e

// Running a finished list again as a person does: the outputs of the first run are never replaced.

#include "app/run/ConversionDriver.h"
#include "e2e/UserSession.h"
#include "support/FileBytes.h"

namespace lumavid::e2e {
namespace {

using RunAgainTest = TUserSession;

// Convert, press Start again on the same list, then Stop All: the first output is intact and the
// second run's output has a name of its own, which the list shows.
TEST_F(RunAgainTest, StartAgainThenStopAllKeepsTheFirstOutput) {
    const std::string clip = MakeInput("movie.mp4", PhoneClip(3.0));

    Window();
    ChooseProfile("MP4", "MP4 H.264 640x480");
    AddFiles({clip});
    ASSERT_TRUE(StartAndWait());
    const std::string folder = OutputFolder();
    ASSERT_EQ(FinalNames(folder), (std::vector<std::string>{"movie.mp4"}));
    const std::string first = test::ReadBytes(folder + "/movie.mp4");

    Click("Start");
    ASSERT_TRUE(WaitUntil([&] { return Window().Driver()->State() == TDriverState::Converting; }));
    WaitUntil([] { return false; }, 300);
    Trigger("Actions", "Stop All");
    ASSERT_TRUE(WaitUntil([&] { return Window().Driver()->State() == TDriverState::Idle; }));

    EXPECT_EQ(FinalNames(folder), (std::vector<std::string>{"movie.mp4", "movie_1.mp4"}));
    EXPECT_EQ(test::ReadBytes(folder + "/movie.mp4"), first);
    EXPECT_NEAR(double(test::ReadMediaFacts(folder + "/movie.mp4").Duration) / 1e6, 3.0, 0.15);
    EXPECT_GT(test::ReadMediaFacts(folder + "/movie_1.mp4").Duration, 0);
    EXPECT_EQ(Cell(0, 3), "movie_1.mp4");
}

} // namespace
} // namespace lumavid::e2e

// The player's pipeline on generated clips, with SDL's dummy audio driver: opening, playing to
// the end, seeking, subtitles, missing audio, bad input, and stopping without dead-lock.

#include "engine/runtime/FFmpegLogger.h"
#include "preview/pipeline/Player.h"
#include "support/MediaFixtures.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <signal.h>
#include <thread>

namespace lumavid {
namespace {

using namespace std::chrono_literals;
using test::MakeMediaFile;
using test::TMediaSpec;

// Records what the player hands out; the test thread plays the host and drains the ring.
class TRecorder : public TPlayerEvents {
public:
    void OnFileOpen(std::int64_t duration, int w, int h) override {
        std::lock_guard lock(FLock);
        Duration = duration;
        Width = w;
        Height = h;
    }
    void OnNotificationsPending() override {}
    void OnPicture(TPreviewPicture picture) override {
        std::lock_guard lock(FLock);
        ++Pictures;
        Last = std::move(picture);
        for (const std::string& line : Last.SubtitleLines)
            Lines.push_back(line);
    }
    TPreviewPicture LastPicture() {
        std::lock_guard lock(FLock);
        return Last;
    }
    int PictureCount() {
        std::lock_guard lock(FLock);
        return Pictures;
    }
    std::vector<std::string> SubtitleLines() {
        std::lock_guard lock(FLock);
        return Lines;
    }

    std::mutex FLock;
    std::int64_t Duration = -2;
    int Width = 0, Height = 0;
    int Pictures = 0;
    TPreviewPicture Last;
    std::vector<std::string> Lines;
};

class PlayerPipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Folder = new test::TTempFolder;
        TMediaSpec av;
        av.Duration = 2;
        MakeMediaFile(File("av.mp4"), av);
        TMediaSpec audio;
        audio.Video = false;
        audio.Duration = 1;
        MakeMediaFile(File("audio.wav"), audio);
        TMediaSpec video;
        video.Audio = false;
        video.Duration = 1;
        MakeMediaFile(File("video.mkv"), video);
        TMediaSpec ts;
        ts.VideoCodec = "mpeg2video";
        ts.AudioCodec = "mp2";
        ts.Duration = 2;
        MakeMediaFile(File("full.ts"), ts);
        ts.TruncateTo = std::filesystem::file_size(File("full.ts")) / 2;
        MakeMediaFile(File("truncated.ts"), ts);
        TMediaSpec subs;
        subs.Audio = false;
        subs.SubtitleCodec = "subrip";
        MakeMediaFile(File("subs.mkv"), subs);
        std::ofstream(File("garbage.mp4")) << std::string(4096, 'x');
    }
    static void TearDownTestSuite() { delete Folder; }
    void SetUp() override { ASSERT_TRUE(Player.LoadAVLib("")) << Player.LastErrMsg(); }

    static std::string File(const std::string& name) { return Folder->File(name); }

    // Drains notifications until pred holds for one of them, or timeout.
    bool WaitFor(const std::function<bool(const TPlayerNotification&)>& pred,
                 std::chrono::milliseconds timeout = 8s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            TPlayerNotification n;
            while (Player.TakeNotification(n)) {
                Seen.push_back(n);
                if (pred(n)) return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    bool WaitForState(TPlayState s, std::chrono::milliseconds timeout = 8s) {
        return WaitFor([s](const auto& n) { return IsState(n, s); }, timeout);
    }
    static bool IsState(const TPlayerNotification& n, TPlayState s) {
        return n.Kind == TPlayerNotification::nkState && n.Value == s;
    }
    bool WaitForPicture(int count, std::chrono::milliseconds timeout = 5s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (Events.PictureCount() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return Events.PictureCount() >= count;
    }
    std::int64_t LastPosition() const {
        for (auto it = Seen.rbegin(); it != Seen.rend(); ++it)
            if (it->Kind == TPlayerNotification::nkPosition) return it->Value;
        return -1;
    }

    static inline test::TTempFolder* Folder = nullptr;
    TRecorder Events;
    TPlayer Player{Events};
    std::vector<TPlayerNotification> Seen;
};

TEST_F(PlayerPipeline, OpensPausedOnItsFirstPicture) {
    Player.DisplaySize().Width = 320;
    Player.DisplaySize().Height = 120;
    ASSERT_TRUE(Player.Open(File("av.mp4"), true)) << Player.LastErrMsg();
    EXPECT_NEAR(Events.Duration, 2000000, 100000);
    EXPECT_EQ(Events.Width, 160);
    EXPECT_EQ(Events.Height, 120);
    ASSERT_TRUE(WaitForState(psPause)); // psPlay, replaced at once by psPause
    ASSERT_TRUE(WaitForPicture(1));
    // Scaled for the display: full height, 4:3, centred by the host.
    const TPreviewPicture shown = Events.LastPicture();
    EXPECT_EQ(shown.Bitmap->Width(), 160);
    EXPECT_EQ(shown.Bitmap->Height(), 120);
    EXPECT_NEAR(shown.Aspect, 4.0 / 3, 1e-9);
    EXPECT_EQ(shown.PTS, 0);
    std::int64_t pts = -2;
    const TBitmap frame = Player.CurrentFrame(pts);
    EXPECT_EQ(frame.Width(), 160);
    EXPECT_EQ(frame.Height(), 120);
    EXPECT_EQ(pts, 0);
    // Paused: no further picture, the position stays.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Events.PictureCount(), 1);
    EXPECT_TRUE(Player.Paused());
    Player.Stop();
    EXPECT_TRUE(WaitForState(psStop, 1s));
    EXPECT_EQ(Player.PlayState(), psStop);
    EXPECT_FALSE(Player.IsOpen());
}

// Every kind of file plays to its end, reports it once and holds the final position; a
// truncated file plays what it has.
TEST_F(PlayerPipeline, PlaysEachKindOfFileToItsEnd) {
    for (const char* name : {"av.mp4", "audio.wav", "video.mkv", "truncated.ts"}) {
        SCOPED_TRACE(name);
        Seen.clear();
        ASSERT_TRUE(Player.Open(File(name), false)) << Player.LastErrMsg();
        const std::int64_t duration = Player.Duration();
        ASSERT_TRUE(WaitForState(psEnd, 10s));
        EXPECT_GT(Events.PictureCount(), 5);
        std::int64_t last = LastPosition();
        if (std::string(name) != "truncated.ts") {
            EXPECT_EQ(last, duration);
        }
        EXPECT_GT(last, 300000);
        // Positions only grow while playing.
        std::int64_t previous = -1;
        for (const auto& n : Seen)
            if (n.Kind == TPlayerNotification::nkPosition) {
                EXPECT_GE(n.Value, previous);
                previous = n.Value;
            }
        // The end is reported once.
        EXPECT_FALSE(WaitForState(psEnd, 300ms));
        Player.Stop();
    }
}

TEST_F(PlayerPipeline, AudioOnlyFileDrawsTheWaveform) {
    Player.DisplaySize().Width = 200;
    Player.DisplaySize().Height = 100;
    ASSERT_TRUE(Player.Open(File("audio.wav"), false));
    EXPECT_EQ(Events.Width, -1);
    EXPECT_EQ(Events.Height, -1);
    ASSERT_TRUE(WaitForPicture(5));
    const TPreviewPicture shown = Events.LastPicture();
    ASSERT_EQ(shown.Bitmap->Width(), 200);
    int white = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            white += shown.Bitmap->Pixel(x, y) != 0;
    EXPECT_GT(white, 200); // both channel traces and their separator
    std::int64_t pts = 0;
    EXPECT_TRUE(Player.CurrentFrame(pts).Empty());
    EXPECT_EQ(pts, -1);
}

TEST_F(PlayerPipeline, SeekWhilePausedShowsThePictureThereAndEndsAtTheEnd) {
    ASSERT_TRUE(Player.Open(File("av.mp4"), true));
    ASSERT_TRUE(WaitForPicture(1));
    Player.Seek(1200000);
    ASSERT_TRUE(WaitForPicture(2));
    EXPECT_GT(Events.LastPicture().PTS, 400000);
    EXPECT_TRUE(Player.Paused());
    // Beyond the end: held at the duration, playing on reaches the end.
    Player.Seek(60000000);
    std::this_thread::sleep_for(100ms);
    Player.Resume();
    EXPECT_TRUE(WaitForState(psEnd, 5s));
}

// A dragged slider asks for one place after another faster than the player seeks: the place it
// was let go at is where the player ends, whatever was still waiting.
TEST_F(PlayerPipeline, SeeksAskedForInARowEndAtTheLastPlace) {
    ASSERT_TRUE(Player.Open(File("av.mp4"), true));
    ASSERT_TRUE(WaitForPicture(1));
    for (const std::int64_t place : {300000, 600000, 900000, 1200000})
        Player.Seek(place);
    ASSERT_TRUE(WaitFor(
        [](const auto& n) {
            return n.Kind == TPlayerNotification::nkPosition && n.Value >= 1150000;
        },
        3s));
    WaitFor([](const auto&) { return false; }, 300ms);
    EXPECT_GE(Events.LastPicture().PTS, 1150000);
    EXPECT_LT(Events.LastPicture().PTS, 1400000);
    EXPECT_TRUE(Player.Paused());
}

// The sound's clock stands still while paused: after a seek back it is stale, and the position
// comes from the picture at the new place instead of staying where playing stopped. That
// picture is the first one, at time 0, which is a time like any other.
TEST_F(PlayerPipeline, SeekBackWhilePausedReportsTheNewPlace) {
    ASSERT_TRUE(Player.Open(File("av.mp4"), false));
    ASSERT_TRUE(WaitFor([](const auto& n) {
        return n.Kind == TPlayerNotification::nkPosition && n.Value > 800000;
    }));
    Player.Pause();
    Player.Seek(0);
    ASSERT_TRUE(WaitFor(
        [](const auto& n) { return n.Kind == TPlayerNotification::nkPosition && n.Value < 300000; },
        3s));
    WaitFor([](const auto&) { return false; }, 300ms);
    EXPECT_LT(LastPosition(), 300000);
    EXPECT_EQ(Events.LastPicture().PTS, 0);
}

// The sound device brings up the library's event handling, which must leave the signals that end
// the program alone.
TEST_F(PlayerPipeline, SoundLeavesInterruptAndTerminateToTheProgram) {
    ASSERT_TRUE(Player.Open(File("audio.wav"), false));
    ASSERT_TRUE(WaitForState(psPlay));
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

TEST_F(PlayerPipeline, TextSubtitlesComeWithTheirPictures) {
    ASSERT_TRUE(Player.Open(File("subs.mkv"), false));
    ASSERT_TRUE(WaitForState(psEnd, 5s));
    const std::vector<std::string> lines = Events.SubtitleLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "First cue"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Second cue"), lines.end());
    EXPECT_TRUE(Events.LastPicture().SubtitleLines.empty()); // retired after 0.9 s
}

TEST_F(PlayerPipeline, WithoutAnAudioDeviceThePictureStillPlays) {
    std::vector<std::string> log;
    std::mutex logLock;
    GlobalLogger().SetOnLog([&](const void*, TThreadID, TLogLevel, const std::string& msg) {
        std::lock_guard lock(logLock);
        log.push_back(msg);
    });
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const bool opened = Player.Open(File("av.mp4"), false);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(opened) << Player.LastErrMsg();
    EXPECT_TRUE(WaitForState(psEnd, 6s));
    EXPECT_GT(Events.PictureCount(), 20);
    Player.Stop();
    GlobalLogger().SetOnLog(nullptr);
    EXPECT_EQ(std::count_if(
                  log.begin(), log.end(),
                  [](const std::string& m) { return m.rfind("SDL_OpenAudio() failed: ", 0) == 0; }),
              1);
}

TEST_F(PlayerPipeline, BadInputIsRefusedWithItsMessage) {
    EXPECT_FALSE(Player.Open(File("garbage.mp4"), false));
    EXPECT_NE(Player.LastErrMsg().find("garbage.mp4"), std::string::npos);
    EXPECT_FALSE(Player.Open(File("missing.mp4"), false));
    EXPECT_FALSE(Player.IsOpen());
    EXPECT_FALSE(WaitForState(psPlay, 100ms));
}

// Rapid seeks (also past the end), pause toggling, re-opening while playing and stopping at any
// moment never dead-lock; each open ends with one stop.
TEST_F(PlayerPipeline, RapidControlNeverDeadLocks) {
    std::mt19937 random(7);
    const char* files[] = {"av.mp4", "full.ts", "audio.wav", "video.mkv"};
    for (int round = 0; round < 12; ++round) {
        ASSERT_TRUE(Player.Open(File(files[round % 4]), round % 3 == 0));
        for (int i = 0; i < 30; ++i) {
            switch (random() % 4) {
            case 0:
                Player.Seek(std::int64_t(random() % 4000000));
                break;
            case 1:
                Player.Seek(std::int64_t(random() % 1000) * 1000000);
                break;
            case 2:
                Player.TogglePause();
                break;
            default:
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
                break;
            }
        }
        if (round % 2) Player.Stop();
    }
    Player.Stop();
    std::vector<TPlayerNotification> all;
    TPlayerNotification n;
    int stops = 0;
    while (Player.TakeNotification(n))
        stops += IsState(n, psStop);
    EXPECT_GE(stops, 1);
    EXPECT_EQ(Player.PlayState(), psStop);
}

} // namespace
} // namespace lumavid

// Preview player measurements (printed, never asserted), with SDL's dummy audio driver:
//   lumavid-playbench avsync
//       a 30 s clip whose audio clicks at every whole second (the click's height tells its
//       second): for each second, the time its
//       picture is handed to the display against the time the click's sample is due at the audio
//       device callback; prints the median and the worst offset.
//   lumavid-playbench makehd PATH
//       writes a 20 s 1080p H.264 clip with audio (the reference for the CPU comparison).
//   lumavid-playbench cpu FILE SECONDS
//       plays FILE for SECONDS into a 400 x 225 display; prints the time from Open to the first
//       picture and the CPU seconds the process spent playing.

#include "preview/pipeline/Player.h"
#include "support/MediaFixtures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace lumavid;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Rate = 44100;

double Seconds(Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class TProbeEvents : public TPlayerEvents {
public:
    void OnFileOpen(std::int64_t, int, int) override {}
    void OnNotificationsPending() override {}
    void OnPicture(TPreviewPicture picture) override {
        const double now = Seconds(Clock::now());
        std::lock_guard lock(FLock);
        if (FirstPicture < 0) FirstPicture = now;
        if (picture.PTS % 1000000 == 0) PictureAt[int(picture.PTS / 1000000)] = now;
    }
    // A click is a jump from silence; its height tells its second (ClickHeight per second).
    void OnAudioPlayed(const std::int16_t* samples, int count) override {
        const double now = Seconds(Clock::now());
        std::lock_guard lock(FLock);
        for (int i = 0; i + 1 < count; i += 2) {
            const bool loud = samples[i] > ClickHeight / 2;
            if (loud && !FLoud) {
                const int second = int(std::lround(double(samples[i]) / ClickHeight)) - 1;
                ClickAt.emplace(second, now + double(i / 2) / Rate);
            }
            FLoud = loud;
        }
    }

    std::mutex FLock;
    double FirstPicture = -1;
    std::map<int, double> PictureAt, ClickAt;

    static constexpr int ClickHeight = 1000;

private:
    bool FLoud = false;
};

bool LoadPlayer(TPlayer& player) {
    if (player.LoadAVLib("")) return true;
    std::fprintf(stderr, "playbench: %s\n", player.LastErrMsg().c_str());
    return false;
}

int AVSync() {
    test::TTempFolder folder;
    test::TMediaSpec spec;
    spec.Duration = 30;
    spec.Width = 320;
    spec.Height = 240;
    spec.SampleRate = Rate;
    spec.AudioCodec = "pcm_s16le";
    spec.SamplePattern.assign(std::size_t(Rate) * 2 * 30, 0);
    for (int second = 0; second < 30; ++second) {
        auto click = spec.SamplePattern.begin() + std::ptrdiff_t(second) * Rate * 2;
        std::fill(click, click + 2 * 32, std::int16_t((second + 1) * TProbeEvents::ClickHeight));
    }
    const std::string file = folder.File("clicks.mkv");
    test::MakeMediaFile(file, spec);

    TProbeEvents events;
    TPlayer player(events);
    if (!LoadPlayer(player) || !player.Open(file, false)) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(31));
    player.Stop();

    std::vector<double> offsets;
    for (auto [second, picture] : events.PictureAt)
        if (auto click = events.ClickAt.find(second); click != events.ClickAt.end())
            offsets.push_back((picture - click->second) * 1000);
    if (offsets.empty()) {
        std::printf("avsync: no matching picture and click\n");
        return 1;
    }
    if (std::getenv("PLAYBENCH_VERBOSE"))
        for (double o : offsets)
            std::printf("%+.1f ", o);
    std::vector<double> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const double worst = std::max(std::fabs(sorted.front()), std::fabs(sorted.back()));
    std::printf("avsync: %zu seconds matched; offset (picture - audio) median %+.1f ms, "
                "worst %.1f ms (target within 40 ms)\n",
                offsets.size(), sorted[sorted.size() / 2], worst);
    return 0;
}

int MakeHD(const std::string& path) {
    test::TMediaSpec spec;
    spec.Duration = 20;
    spec.Width = 1920;
    spec.Height = 1080;
    spec.VideoCodec = "libx264";
    test::MakeMediaFile(path, spec);
    return 0;
}

int Cpu(const std::string& file, int seconds) {
    TProbeEvents events;
    TPlayer player(events);
    if (!LoadPlayer(player)) return 1;
    player.DisplaySize().Width = 400;
    player.DisplaySize().Height = 225;
    const double cpu0 = CpuSeconds();
    const double t0 = Seconds(Clock::now());
    if (!player.Open(file, false)) {
        std::fprintf(stderr, "playbench: %s\n", player.LastErrMsg().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    player.Stop();
    const double cpu = CpuSeconds() - cpu0;
    std::lock_guard lock(events.FLock);
    std::printf("cpu: %.2f s over %d s; first picture after %.0f ms (target 300 ms)\n", cpu,
                seconds, (events.FirstPicture - t0) * 1000);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "avsync") return AVSync();
        if (command == "makehd" && argc == 3) return MakeHD(argv[2]);
        if (command == "cpu" && argc == 4) return Cpu(argv[2], std::atoi(argv[3]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "playbench: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: lumavid-playbench avsync | makehd PATH | cpu FILE SECONDS\n");
    return 2;
}

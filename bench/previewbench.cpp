// lumavid-previewbench: how fast the edit dialog's preview answers on 1080p H.264, through the
// same stepper and probe the dialog uses (seek, decode, copy into the bitmap).
//
//   lumavid-previewbench FOLDER [SEEKS]
//
// Makes FOLDER/preview-gop12.mp4, FOLDER/preview-gop250.mp4 (1920x1080, 30 fps, 10 s, P-frames
// only) and FOLDER/preview-gop250-b3.mp4 (the same with up to 3 B-frames in a row, as encoders
// usually write them) when they are missing, then prints for each the median and the worst time
// in milliseconds of: the next picture (against the frame interval, 33.3 ms), the previous
// picture, and a slider jump to SEEKS (default 40) scattered positions (target < 150 ms).

#include "core/edit/FrameStepper.h"
#include "engine/probe/AVProbe.h"
#include "engine/runtime/FFmpegException.h"
#include "support/MediaFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace lumavid;

namespace {

using TClock = std::chrono::steady_clock;

struct TTimes {
    std::vector<double> Ms;
    int Failed = 0;

    double Median() {
        if (Ms.empty()) return 0;
        std::sort(Ms.begin(), Ms.end());
        const std::size_t n = Ms.size();
        return n % 2 ? Ms[n / 2] : (Ms[n / 2 - 1] + Ms[n / 2]) / 2;
    }
    double Worst() const { return Ms.empty() ? 0 : *std::max_element(Ms.begin(), Ms.end()); }
};

// One timed preview action: the move and the copy of its picture into the bitmap.
void Time(TTimes& times, TFrameStepper& stepper, TBitmap& bitmap,
          const std::function<bool()>& move) {
    const auto start = TClock::now();
    const bool shown = move() && stepper.CopyPicture(bitmap);
    times.Ms.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
    times.Failed += shown ? 0 : 1;
}

void Row(const char* label, TTimes& times, double target) {
    const double median = times.Median();
    std::printf("  %-26s median %7.1f ms   worst %7.1f ms   median/target %5.2f%s\n", label, median,
                times.Worst(), median / target,
                times.Failed ? "   (some moves showed no picture)" : "");
}

void MakeClip(const std::string& path, int keyFrameInterval, int bFrames) {
    if (std::filesystem::exists(path)) return;
    test::TMediaSpec spec;
    spec.VideoCodec = "libx264";
    spec.Audio = false;
    spec.Width = 1920;
    spec.Height = 1080;
    spec.FrameRate = {30, 1};
    spec.Duration = 10;
    spec.KeyFrameInterval = keyFrameInterval;
    spec.MaxBFrames = bFrames;
    spec.X264Preset = "veryfast";
    test::MakeMediaFile(path, spec);
}

void Bench(const std::string& path, int seeks) {
    TAVProbe probe;
    if (!probe.LoadAVLib("") || !probe.LoadFile(path))
        throw FFmpegException("cannot open " + path + ": " + probe.LastErrMsg());
    TFrameStepper stepper(probe);
    const int max = int(stepper.Facts().Steps);
    TBitmap bitmap;
    std::printf("%s: %d pictures\n", std::filesystem::path(path).filename().c_str(), max);
    stepper.First();
    TTimes next, previous, seek;
    for (int i = 1; i <= 90; ++i)
        Time(next, stepper, bitmap, [&] { return stepper.MoveTo(i, max); });
    for (int i = 89; i >= 60; --i)
        Time(previous, stepper, bitmap, [&] { return stepper.MoveTo(i, max); });
    // Scattered jumps of the slider, the same positions on every run.
    unsigned state = 12345;
    for (int i = 0; i < seeks; ++i) {
        state = state * 1103515245u + 12345u;
        int position = int((state >> 8) % unsigned(max));
        if (std::abs(position - stepper.LastPosition()) <= 1) position = (position + max / 2) % max;
        Time(seek, stepper, bitmap, [&] { return stepper.MoveTo(position, max); });
    }
    Row("next picture", next, 1000.0 / 30);
    Row("previous picture", previous, 1000.0 / 30);
    Row("slider jump (seek)", seek, 150);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumavid-previewbench FOLDER [SEEKS]\n");
        return 2;
    }
    try {
        const std::string folder = argv[1];
        const int seeks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
        std::filesystem::create_directories(folder);
        const struct { int Gop, BFrames; } clips[] = {{12, 0}, {250, 0}, {250, 3}};
        for (const auto& clip : clips) {
            const std::string path = folder + "/preview-gop" + std::to_string(clip.Gop) +
                                     (clip.BFrames ? "-b" + std::to_string(clip.BFrames) : "") +
                                     ".mp4";
            MakeClip(path, clip.Gop, clip.BFrames);
            Bench(path, seeks);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumavid-previewbench: %s\n", e.what());
        return 1;
    }
}

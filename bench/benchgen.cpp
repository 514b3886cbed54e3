// lumavid-benchgen: writes the media files the benchmarks convert, with the project's own fixture
// generator (engine loader, drawn test picture, sine tone).
//
//   lumavid-benchgen clip FILE      20 s, 1280x720, 30 fps, H.264 + AAC
//   lumavid-benchgen fitting FILE   the clip with 48 kHz sound: it fits "MKV H.264 Original Size"
//   lumavid-benchgen wav FILE       60 s stereo 44.1 kHz PCM
//   lumavid-benchgen small FOLDER N N files of 0.2 s, 160x120, MPEG-4 + AAC in MP4
//   lumavid-benchgen parts FOLDER   three 10 s parts to merge, each of another container, picture
//                                   size, frame rate and sound: part1.mp4, part2.mkv, part3.avi
//   lumavid-benchgen sized FOLDER   eight clips of 6 to 8 s to fit target sizes: grain, motion and
//                                   still scenes, at phone rates and odd sizes, in several
//                                   containers
//   lumavid-benchgen quality FOLDER six 60 s clips of varied picture, size and rate for the
//                                   quality search: q1.mp4 ... q6.mp4
//   lumavid-benchgen hd FILE        12 s, 1920x1080, 30 fps, H.264 (a key picture every 2 s) + AAC

#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"
#include "support/MediaFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

using namespace lumavid;
using namespace lumavid::test;

namespace {

TMediaSpec ClipSpec() {
    TMediaSpec spec;
    spec.VideoCodec = "libx264";
    spec.AudioCodec = "aac";
    spec.Width = 1280;
    spec.Height = 720;
    spec.FrameRate = {30, 1};
    spec.Duration = 20;
    return spec;
}

TMediaSpec FittingSpec() {
    TMediaSpec spec = ClipSpec();
    spec.SampleRate = 48000;
    return spec;
}

TMediaSpec HdSpec() {
    TMediaSpec spec = ClipSpec();
    spec.Width = 1920;
    spec.Height = 1080;
    spec.Duration = 12;
    spec.KeyFrameInterval = 60;
    spec.X264Preset = "veryfast";
    return spec;
}

TMediaSpec WavSpec() {
    TMediaSpec spec;
    spec.Container = "wav";
    spec.Video = false;
    spec.Duration = 60;
    return spec;
}

TMediaSpec SmallSpec() {
    TMediaSpec spec;
    spec.VideoCodec = "mpeg4";
    spec.AudioCodec = "aac";
    spec.Duration = 0.2;
    return spec;
}

void MakeSmallFiles(const std::string& folder, int count) {
    std::filesystem::create_directories(folder);
    const std::string first = folder + "/small0000.mp4";
    MakeMediaFile(first, SmallSpec());
    // The files only need to be distinct names for the probe: copies of one file will do.
    for (int i = 1; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/small%04d.mp4", i);
        std::filesystem::copy_file(first, folder + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

void MakeParts(const std::string& folder) {
    std::filesystem::create_directories(folder);
    TMediaSpec mp4 = ClipSpec();
    mp4.Duration = 10;
    TMediaSpec mkv = mp4;
    mkv.Width = 854;
    mkv.Height = 480;
    mkv.FrameRate = {25, 1};
    mkv.SampleRate = 48000;
    TMediaSpec avi;
    avi.VideoCodec = "mpeg4";
    avi.AudioCodec = "libmp3lame";
    avi.Width = 640;
    avi.Height = 360;
    avi.FrameRate = {24000, 1001};
    avi.SampleRate = 22050;
    avi.Channels = 1;
    avi.Duration = 10;
    MakeMediaFile(folder + "/part1.mp4", mp4);
    MakeMediaFile(folder + "/part2.mkv", mkv);
    MakeMediaFile(folder + "/part3.avi", avi);
}

void MakeSizedClips(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const auto clip = [](TPictureKind picture, int width, int height, AVRational rate,
                         double seconds) {
        TMediaSpec spec;
        spec.VideoCodec = "libx264";
        spec.AudioCodec = "aac";
        spec.Picture = picture;
        spec.Width = width;
        spec.Height = height;
        spec.FrameRate = rate;
        spec.Duration = seconds;
        return spec;
    };
    using P = TPictureKind;
    TMediaSpec phone = clip(P::Moving, 360, 640, {90000, 2999}, 8); // upright, as phones film
    TMediaSpec phoneStill = clip(P::Still, 202, 360, {30000, 1001}, 7);
    phoneStill.Container = "mov";
    TMediaSpec grainMono = clip(P::Noise, 478, 270, {15, 1}, 8);
    grainMono.Channels = 1;
    grainMono.SampleRate = 48000;
    TMediaSpec avi = clip(P::Moving, 640, 360, {24000, 1001}, 8);
    avi.VideoCodec = "mpeg4";
    avi.AudioCodec = "libmp3lame";
    TMediaSpec fast = clip(P::Moving, 854, 480, {50, 1}, 6);
    fast.Container = "matroska";
    const std::pair<const char*, TMediaSpec> clips[] = {
        {"grain.mp4", clip(P::Noise, 640, 360, {25, 1}, 8)},
        {"motion.mp4", clip(P::Moving, 1280, 720, {30, 1}, 8)},
        {"still.mp4", clip(P::Still, 1280, 720, {25, 1}, 8)},
        {"phone.mp4", phone},
        {"phone-still.mov", phoneStill},
        {"grain-mono.mp4", grainMono},
        {"motion.avi", avi},
        {"fast.mkv", fast},
    };
    for (const auto& [name, spec] : clips)
        MakeMediaFile(folder + "/" + name, spec);
}

void MakeQualityClips(const std::string& folder) {
    using P = TPictureKind;
    struct TClip {
        P Picture;
        int Width, Height;
        AVRational Rate;
    };
    const TClip clips[] = {
        {P::Moving, 640, 360, {25, 1}},      {P::Noise, 640, 360, {25, 1}},
        {P::Still, 640, 360, {30, 1}},       {P::Moving, 481, 271, {90000, 2999}},
        {P::Noise, 426, 240, {24000, 1001}}, {P::Moving, 854, 480, {30, 1}},
    };
    std::filesystem::create_directories(folder);
    int number = 0;
    for (const TClip& clip : clips) {
        TMediaSpec spec;
        spec.Picture = clip.Picture;
        spec.Width = clip.Width;
        spec.Height = clip.Height;
        spec.FrameRate = clip.Rate;
        spec.Duration = 60;
        spec.KeyFrameInterval = 250;
        // The H.264 encoder takes no odd size: Motion JPEG stands in, as older cameras wrote.
        if (clip.Width % 2 != 0) spec.VideoCodec = "mjpeg";
        MakeMediaFile(folder + "/q" + std::to_string(++number) + ".mp4", spec);
    }
}

int Usage() {
    std::fputs("usage: lumavid-benchgen clip FILE | fitting FILE | wav FILE | small FOLDER COUNT |\n"
               "                        parts FOLDER | sized FOLDER | quality FOLDER | hd FILE\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string what = argv[1];
    try {
        if (!GlobalLoader().Load(ConverterLibraries)) {
            std::fprintf(stderr, "lumavid-benchgen: %s\n", GlobalLoader().LastErrMsg().c_str());
            return 1;
        }
        if (what == "clip")
            MakeMediaFile(argv[2], ClipSpec());
        else if (what == "fitting")
            MakeMediaFile(argv[2], FittingSpec());
        else if (what == "hd")
            MakeMediaFile(argv[2], HdSpec());
        else if (what == "wav")
            MakeMediaFile(argv[2], WavSpec());
        else if (what == "parts")
            MakeParts(argv[2]);
        else if (what == "sized")
            MakeSizedClips(argv[2]);
        else if (what == "quality")
            MakeQualityClips(argv[2]);
        else if (what == "small" && argc == 4)
            MakeSmallFiles(argv[2], std::atoi(argv[3]));
        else
            return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumavid-benchgen: %s\n", e.what());
        return 1;
    }
    return 0;
}

// lumavid-cli convert --loudness: quiet dialogue, loud music and a quiet film come out at the
// loudness asked for, their true peaks under the ceiling.

#include "support/CliTestSupport.h"

#include <gmock/gmock.h>

namespace lumavid::test {
namespace {

using ::testing::HasSubstr;

// Synthetic clips are written to disk, converted by the command-line program and measured again
// from the finished files. The clip functions only describe the media; MakeMediaFile turns a
// description into a file, Run converts it and MeasureFileLoudness reads the result back. The main
// test passes its three clips in one command per target, while the others cover a track without
// sound and refused target values. The exit status is asserted before an output is measured, since
// a failed run may leave nothing to read.
constexpr const char* kProfile = "MP4/MP4 H.264 640x480";
constexpr int kRate = 48000;

// Syllables over a low voice tone, with pauses between the phrases: near -24 LUFS with peaks near
// -9 dBFS, so that raising it to -16 LUFS needs the limiter.
TMediaSpec SpeechClip() {
    TMediaSpec spec;
    spec.SampleRate = kRate;
    const TSoundPart phrase{0.9, {170.0}, 0.01, 0.1}, pause{0.4};
    spec.SamplePattern = SoundPattern({phrase, pause, phrase, pause, phrase}, kRate, 2);
    // The pattern adds up to this length: 3 x 0.9 for the phrases and 2 x 0.4 for the pauses make
    // 3.5.
    spec.Duration = 3.5;
    return spec;
}

// A loud chord, mastered hot (near -9 LUFS).
TMediaSpec MusicClip() {
    TMediaSpec spec;
    spec.Container = "matroska";
    spec.SampleRate = kRate;
    spec.SamplePattern = SoundPattern({{1.0, {220.0, 277.2, 329.6, 440.0}, 0.2}}, kRate, 2);
    spec.Duration = 3.0;
    spec.Width = 176;
    spec.Height = 144;
    spec.FrameRate = {90000, 2999};
    return spec;
}

// A film whose sound track sits near -40 LUFS.
TMediaSpec QuietFilmClip() {
    TMediaSpec spec;
    spec.SampleRate = kRate;
    spec.SamplePattern = SoundPattern({{1.0, {440.0}, 0.01, 0.002}}, kRate, 2);
    spec.Duration = 3.0;
    return spec;
}

using LoudnessCliTest = CliTest;

TEST_F(LoudnessCliTest, EveryClipComesOutAtTheTargetWithItsPeaksUnderTheCeiling) {
    const std::string in = Folder("in");
    const std::vector<std::pair<std::string, TMediaSpec>> clips = {
        {"speech.mp4", SpeechClip()}, {"music.mkv", MusicClip()}, {"film.mp4", QuietFilmClip()}};
    std::vector<std::string> files;
    for (const auto& [name, spec] : clips) {
        MakeMediaFile(in + "/" + name, spec);
        const TLoudnessMeasure before = MeasureFileLoudness(in + "/" + name);
        std::printf("%-10s input   %6.1f LUFS %6.1f dBTP\n", name.c_str(), before.Integrated,
                    before.TruePeak);
        files.push_back(in + "/" + name);
    }
    // The targets pull the clips both ways: at -16 the film near -40 needs about 24 dB more and
    // the music near -9 about 7 dB less; at -23 that becomes 17 more and 14 less.
    for (const int target : {-16, -23}) {
        SCOPED_TRACE(target);
        const std::string out = Folder("out" + std::to_string(-target));
        std::vector<std::string> args = {
            "convert",    "--profile",           kProfile, "--output", out,
            "--loudness", std::to_string(target)};
        args.insert(args.end(), files.begin(), files.end());
        const TCliResult r = Run(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        // The profile writes MP4, so music.mkv comes out as music.mp4.
        for (const char* name : {"speech.mp4", "music.mp4", "film.mp4"}) {
            SCOPED_TRACE(name);
            const TLoudnessMeasure after = MeasureFileLoudness(out + "/" + name);
            std::printf("%-10s at %d: %6.1f LUFS %6.1f dBTP\n", name, target, after.Integrated,
                        after.TruePeak);
            EXPECT_NEAR(after.Integrated, target, 1.0);
            EXPECT_LE(after.TruePeak, kLoudnessTruePeakCeiling + 0.5);
        }
    }
}

TEST_F(LoudnessCliTest, ASilentTrackIsLeftSilentAndTheJobSucceeds) {
    const std::string in = Folder("in"), out = Folder("out");
    TMediaSpec silent;
    silent.SampleRate = kRate;
    // A part given only a length has no tones, like the pause in SpeechClip.
    silent.SamplePattern = SoundPattern({{1.0}}, kRate, 2);
    MakeMediaFile(in + "/silent.mp4", silent);
    const TCliResult r = Run({"convert", "--profile", kProfile, "--output", out, "--loudness",
                              "-16", in + "/silent.mp4"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // No gain brings digital silence up to -16, so the output is held to the silence threshold
    // instead of the target.
    EXPECT_LT(MeasureFileLoudness(out + "/silent.mp4").Integrated, kSilentLoudness);
}

TEST_F(LoudnessCliTest, ATargetOutOfRangeIsAUsageError) {
    const std::string out = Folder("out");
    // Two whole numbers outside the accepted range, a fraction and a word.
    for (const char* target : {"0", "-80", "-16.5", "loud"}) {
        SCOPED_TRACE(target);
        const TCliResult r =
            Run({"convert", "--profile", kProfile, "--output", out, "--loudness", target, "x.mp4"});
        EXPECT_EQ(r.Status, 2);
        EXPECT_THAT(r.Err, HasSubstr("--loudness needs a whole number of LUFS"));
    }
}

} // namespace
} // namespace lumavid::test

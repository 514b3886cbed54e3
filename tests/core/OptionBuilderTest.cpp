/*
 * Checks how a profile's text becomes encoder settings and file endings. Profile puts the format
 * name and the values into one cell and parses it; Build runs GetOutputOptions on the result with
 * a fixed input file and folder. The encoder names are translated first, and the container or
 * device may then replace them, which is why the tables of encoders and of endings are tested
 * apart. The job matters here for the disc norm alone.
 */
#include "core/jobs/OptionBuilder.h"

#include <gtest/gtest.h>
#include <string>

namespace lumavid {
namespace {

// A profile cell with the eight values in grammar order.
TOutputProfileOptions Profile(const std::string& formats, const std::string& values,
                              const std::string& caption = "Caption text longer than 18") {
    // The values are picture size, video encoder, frame rate, video bit rate, sample rate, audio
    // encoder, channels and audio bit rate, parted by &. The default caption has 27 characters,
    // too long to be taken as a format, so FileFormat stays empty unless the ending sets it.
    return ParseProfileOptions("S||K||T||" + caption + "||1&" + formats + "@" + values + "+");
}

// The lookups for existing files and for rows stay unset, so the expected names carry no number.
TOutputBuild Build(const TOutputProfileOptions& profile, const TOutFileSet& job = TOutFileSet{}) {
    OptionBuildInput input;
    input.Job = job;
    input.Profile = profile;
    input.Input.FileName = "/in/movie.avi";
    input.OutputFolder = "/out";
    return GetOutputOptions(input);
}

TEST(OptionBuilderProfile, PlainProfileFillsRecordAndEnding) {
    const TOutputBuild b = Build(Profile("MP4", "640*480&XviD&25&768&48000&AAC&2&128"));
    const TOutputOptions& r = b.Options;
    EXPECT_EQ(r.FileFormat, "");
    EXPECT_EQ(r.FrameSize, "640*480");
    EXPECT_EQ(r.FrameRate, "25");
    // Profile bit rates are in thousands: 768 becomes 768000 and 128 becomes 128000.
    EXPECT_EQ(r.VideoBitrate, 768000);
    EXPECT_EQ(r.AudioBitrate, 128000);
    EXPECT_EQ(r.AudioSampleRate, 48000);
    EXPECT_EQ(r.AudioChannels, 2);
    EXPECT_EQ(r.VideoCodec, "libxvid");
    EXPECT_EQ(r.AudioCodec, "libfaac");
    EXPECT_FALSE(r.DisableVideo);
    EXPECT_TRUE(r.DisableSubtitle);
    EXPECT_EQ(r.Info.TimeStamp, 0.0);
    EXPECT_EQ(r.TargetType, ttIgnore);
    EXPECT_EQ(r.CropTop, -1);
    EXPECT_EQ(r.PadRight, -1);
    EXPECT_EQ(r.AudioVolume, -1);
    EXPECT_EQ(r.TimeLength, kNoTimestamp);
    EXPECT_FALSE(r.CustomHook);
    EXPECT_FALSE(r.WaterMarkEnabled);
    EXPECT_EQ(r.FileExt, ".mp4");
    EXPECT_EQ(r.FileName, "/out/~temp.mp4");
    EXPECT_EQ(r.FinalFileName, "/out/movie.mp4");
    EXPECT_EQ(b.OutputFileName, "movie.mp4");
}

TEST(OptionBuilderProfile, CaptionIsTheFormatUpToEighteenCharacters) {
    // Exactly 18 characters are still taken, in lower case; the nineteenth makes the format empty.
    EXPECT_EQ(Build(Profile("MP4", "&&&&&&&", "ABCDEFGHIJKLMNOPQR")).Options.FileFormat,
              "abcdefghijklmnopqr");
    EXPECT_EQ(Build(Profile("MP4", "&&&&&&&", "ABCDEFGHIJKLMNOPQRS")).Options.FileFormat, "");
}

TEST(OptionBuilderProfile, EncoderTables) {
    struct Case {
        const char* video;
        const char* audio;
        const char* videoCodec;
        const char* audioCodec;
        const char* videoTag;
        const char* videoPreset;
    };
    // Names match without regard to case, and extra words do no harm, as in "mp3 audio". A name
    // with no encoder of its own gives an empty string, as "rmaudio" and "flv video" do. DivX and
    // Xvid are told apart by encoder, and DivX alone here carries a tag.
    const Case cases[] = {
        {"DivX", "MP3", "mpeg4", "libmp3lame", "DIVX", ""},
        {"x264", "mp3 audio", "libx264", "libmp3lame", "", "libx264-default"},
        {"h264", "wmav2", "libx264", "wmav2", "", "libx264-default"},
        {"msmpeg4v3", "ogg", "msmpeg4", "libvorbis", "", ""},
        {"realvideo", "rmaudio", "rv10", "", "", ""},
        {"flv video", "amr_nb", "", "libopencore_amrnb", "", ""},
        {"MJPEG", "AC3", "mjpeg", "ac3", "", ""},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const std::string values =
            std::string("320*240&") + c.video + "&25&300&44100&" + c.audio + "&2&64";
        const TOutputOptions r = Build(Profile("AVI", values)).Options;
        EXPECT_EQ(r.VideoCodec, c.videoCodec) << c.video;
        EXPECT_EQ(r.AudioCodec, c.audioCodec) << c.audio;
        EXPECT_EQ(r.VideoTag, c.videoTag) << c.video;
        EXPECT_EQ(r.VideoPreset, c.videoPreset) << c.video;
    }
}

TEST(OptionBuilderProfile, DvVideoForcesItsAudioAndPicture) {
    // The profile asks for AAC, mono and 44100 Hz, and none of these survive: DV video brings PCM,
    // two channels and 48000 Hz. The frame size is cleared because the target line in the extra
    // options and the 5:4 aspect describe the picture instead.
    const TOutputOptions r = Build(Profile("DV", "720*576&dvvideo&25&0&44100&aac&1&64")).Options;
    EXPECT_EQ(r.VideoCodec, "dvvideo");
    EXPECT_EQ(r.AudioCodec, "pcm_s16le");
    EXPECT_EQ(r.AudioSampleRate, 48000);
    EXPECT_EQ(r.AudioChannels, 2);
    EXPECT_EQ(r.FrameSize, "");
    EXPECT_EQ(r.FrameRate, "25");
    EXPECT_EQ(r.FrameAspectRatio, "5:4");
    EXPECT_EQ(r.ExtOptions, "target=pal-dv\r\n");
}

// The AV1 encoder comes with its speed preset, and keeps it in Matroska, where every other
// encoder becomes H.264.
TEST(OptionBuilderProfile, Av1KeepsItsEncoderAndSpeedInWebmAndMatroska) {
    for (auto [formats, ending] : {std::pair{"WEBM", ".webm"}, {"MKV", ".mkv"}}) {
        const TOutputOptions r =
            Build(Profile(formats, "1280*720&AV1&Original&1000&48000&libopus&2&128")).Options;
        EXPECT_EQ(r.FileExt, ending);
        EXPECT_EQ(r.VideoCodec, "libsvtav1") << formats;
        EXPECT_EQ(r.VideoPreset, "") << formats;
        // rfind with position 0 can match at the very start alone, so this is a test for the
        // prefix. The speed travels in the extra options, and VideoPreset stays empty.
        EXPECT_EQ(r.ExtOptions.rfind("preset=", 0), 0u) << r.ExtOptions;
        EXPECT_EQ(r.ExtOptions.substr(r.ExtOptions.size() - 2), "\r\n") << r.ExtOptions;
        EXPECT_EQ(r.AudioCodec, "libopus") << formats;
        EXPECT_EQ(r.AudioSampleRate, 48000) << formats;
    }
}

TEST(OptionBuilderProfile, VideoIsDisabledOnlyForAudioOnlyProfiles) {
    EXPECT_TRUE(Build(Profile("MP3", "Original&&Original&0&44100&mp3&2&128")).Options.DisableVideo);
    // A video bit rate of 300 with no size, encoder or frame rate is enough to keep the video.
    const TOutputOptions bitRateOnly = Build(Profile("AVI", "&&&300&44100&mp3&2&128")).Options;
    EXPECT_FALSE(bitRateOnly.DisableVideo);
    EXPECT_EQ(bitRateOnly.VideoBitrate, 300000);
}

TEST(OptionBuilderProfile, AudioBitRateRoundsHalfToEven) {
    // 0.0625 gives 62.5 and goes down to the even 62; 0.1875 gives 187.5 and goes up to the even
    // 188. Both fractions are exact in binary, so these are true ties.
    EXPECT_EQ(Build(Profile("MP3", "&&&&&mp3&2&0.0625")).Options.AudioBitrate, 62);
    EXPECT_EQ(Build(Profile("MP3", "&&&&&mp3&2&0.1875")).Options.AudioBitrate, 188);
}

TEST(OptionBuilderProfile, DeviceEndingsOverrideTheProfile) {
    // The device wins over the profile for both encoders, the sample rate and the frame rate.
    // FileFormat becomes psp although the caption is too long to supply a format.
    const TOutputOptions psp = Build(Profile("PSP", "480*272&x264&25&500&44100&mp3&2&96")).Options;
    EXPECT_EQ(psp.FileExt, "_psp.mp4");
    EXPECT_EQ(psp.FileFormat, "psp");
    EXPECT_EQ(psp.VideoCodec, "mpeg4");
    EXPECT_EQ(psp.AudioCodec, "libfaac");
    EXPECT_EQ(psp.AudioSampleRate, 24000);
    EXPECT_EQ(psp.FrameRate, "15000/1001");
    EXPECT_EQ(psp.FileName, "/out/~temp_psp.mp4");
    EXPECT_EQ(psp.FinalFileName, "/out/movie_psp.mp4");

    const TOutputOptions ipod =
        Build(Profile("iPod", "640*480&h264&25&500&44100&aac&2&96")).Options;
    EXPECT_EQ(ipod.FileExt, "_ipod.mp4");
    EXPECT_EQ(ipod.FrameSize, "320x240");
    EXPECT_EQ(ipod.VideoCodec, "mpeg4");

    // The same name "ogg" gives libvorbis in the encoder table above; the OGG container replaces
    // it with vorbis.
    const TOutputOptions ogg = Build(Profile("OGG", "&&&&44100&ogg&2&96")).Options;
    EXPECT_EQ(ogg.AudioCodec, "vorbis");
}

// Values equal to the profile's show what an ending leaves alone. Audio endings disable the video
// but keep its encoder name, RM clears the audio encoder while RM10 keeps it, and 3GP comes down
// to one channel at 8000 Hz.
TEST(OptionBuilderProfile, ContainerEndings) {
    struct Case {
        const char* formats;
        const char* ending;
        const char* videoCodec;
        const char* audioCodec;
        bool disableVideo;
        int channels, rate;
    };
    // Profile encoders xvid / mp3, 2 channels, 48000 Hz.
    const Case cases[] = {
        {"OGG", ".ogg", "libxvid", "vorbis", true, 2, 48000},
        {"RA", ".ra", "libxvid", "libmp3lame", true, 2, 48000},
        {"M4A", ".m4a", "libxvid", "libmp3lame", true, 2, 48000},
        {"RM10", "_rv10.rm", "rv10", "libmp3lame", false, 2, 48000},
        {"RM", ".rm", "rv10", "", false, 2, 48000},
        {"WMV", ".wmv", "wmv2", "wmav2", false, 2, 48000},
        {"MKV", ".mkv", "libx264", "libmp3lame", false, 2, 48000},
        {"WMA", ".wma", "libxvid", "wmav2", true, 2, 48000},
        {"AMR", ".amr", "libxvid", "libopencore_amrnb", true, 2, 48000},
        {"3GP", ".3gp", "libxvid", "libmp3lame", false, 1, 8000},
        {"FLV", ".flv", "libxvid", "libmp3lame", false, 2, 22050},
        {"SWF", ".swf", "libxvid", "libmp3lame", false, 2, 22050},
    };
    for (const Case& c : cases) {
        const TOutputOptions r =
            Build(Profile(c.formats, "320*240&xvid&25&300&48000&mp3&2&64")).Options;
        EXPECT_EQ(r.FileExt, c.ending) << c.formats;
        EXPECT_EQ(r.VideoCodec, c.videoCodec) << c.formats;
        EXPECT_EQ(r.AudioCodec, c.audioCodec) << c.formats;
        EXPECT_EQ(r.DisableVideo, c.disableVideo) << c.formats;
        EXPECT_EQ(r.AudioChannels, c.channels) << c.formats;
        EXPECT_EQ(r.AudioSampleRate, c.rate) << c.formats;
    }
}

TEST(OptionBuilderProfile, FlashKeepsOnlyItsOwnSampleRates) {
    // A rate outside the accepted ones, here 48000 or 0, becomes 22050 and is not moved to the
    // nearest: 48000 does not become 44100.
    for (auto [given, expected] : {std::pair{"48000", 22050},
                                   {"44100", 44100},
                                   {"11025", 11025},
                                   {"22050", 22050},
                                   {"0", 22050}}) {
        const std::string values = std::string("320*240&flv video&25&300&") + given + "&mp3&2&64";
        EXPECT_EQ(Build(Profile("FLV", values)).Options.AudioSampleRate, expected) << given;
    }
}

TEST(OptionBuilderProfile, DiscTargetsTakeTheJobsNorm) {
    struct Case {
        const char* formats;
        int normChoice;
        TOptionTargetType target;
        TOptionNormType norm;
        const char* ending;
    };
    // Choice 0 is automatic, 1 is PAL and 2 is NTSC. VCD and DVD write the norm into the ending;
    // SVCD and VOB take the norm but keep a plain ending. CD is no disc target, so the job's PAL
    // choice is ignored and the ending is just the lower-case format name.
    const Case cases[] = {
        {"VCD", 2, ttVCD, ntNTSC, "_vcd_ntsc.mpg"}, {"VCD", 1, ttVCD, ntPAL, "_vcd_pal.mpg"},
        {"DVD", 0, ttDVD, ntAuto, "_dvd_auto.mpg"}, {"SVCD", 1, ttSVCD, ntPAL, ".mpg"},
        {"VOB", 2, ttDVD, ntNTSC, ".vob"},          {"CD", 1, ttIgnore, ntAuto, ".cd"},
    };
    for (const Case& c : cases) {
        TOutFileSet job;
        job.Norm = c.normChoice;
        const TOutputOptions r = Build(Profile(c.formats, "&mpeg1video&&&&mp2&2&224"), job).Options;
        EXPECT_EQ(r.TargetType, c.target) << c.formats;
        EXPECT_EQ(r.NormType, c.norm) << c.formats;
        EXPECT_EQ(r.NormDefault, ntPAL) << c.formats;
        EXPECT_EQ(r.FileExt, c.ending) << c.formats;
    }
}

} // namespace
} // namespace lumavid

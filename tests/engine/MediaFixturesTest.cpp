/*
 * Checks the test helpers themselves: clips and still images are generated from a specification,
 * read back, and compared with what was asked for. MakeMediaFile and MakeStillImage write into a
 * temporary folder, and ReadMediaFacts reports format, duration and streams. The cases go from the
 * defaults of several containers to chosen sizes and rates, a jump in the timestamps, a truncated
 * file and a file name outside the locale. Other tests build their inputs with the same helpers,
 * so a failure here can explain failures there.
 */
#include "support/MediaFixtures.h"

#include "engine/runtime/FFmpegException.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/io/UnicodeProtocol.h"

#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

using test::MakeMediaFile;
using test::ReadMediaFacts;
using test::TMediaSpec;

// Durations in the media facts are in microseconds.
constexpr std::int64_t Second = 1000000;

// The two expected names also say which streams must exist, because a null pointer stands for a
// stream that must be absent.
struct TFixtureCase {
    const char* File;
    std::string VideoCodec, AudioCodec; // empty: the container's default
    const char* ExpectedVideo;          // nullptr: no video stream
    const char* ExpectedAudio;          // nullptr: no audio stream
    // Last and defaulted, so that a row has to mention it only when the clip is to have no sound.
    bool Audio = true;
};

class MediaFixtures : public ::testing::Test {
protected:
    test::TTempFolder Folder;
};

TEST_F(MediaFixtures, ContainersAndCodecsReadBack) {
    const TFixtureCase cases[] = {
        {"default.mp4", "", "", "h264", "aac"},
        {"mpeg4.mp4", "mpeg4", "aac", "mpeg4", "aac"},
        {"clip.avi", "", "", "mpeg4", "mp3"},
        {"silent.avi", "", "", "mpeg4", nullptr, false},
        {"clip.mkv", "", "", "h264", "vorbis"},
        {"clip.mpg", "mpeg2video", "mp2", "mpeg2video", "mp2"},
        {"tone.wav", "", "", nullptr, "pcm_s16le"},
        {"tone.mp3", "", "", nullptr, "mp3"},
    };
    for (const TFixtureCase& c : cases) {
        SCOPED_TRACE(c.File);
        TMediaSpec spec;
        spec.VideoCodec = c.VideoCodec;
        spec.AudioCodec = c.AudioCodec;
        spec.Audio = c.Audio;
        MakeMediaFile(Folder.File(c.File), spec);
        const test::TMediaFacts facts = ReadMediaFacts(Folder.File(c.File));
        // Streams consist of whole frames, so a clip seldom lasts exactly one second; 850000 to
        // 1150000 microseconds pass.
        EXPECT_NEAR(static_cast<double>(facts.Duration), Second, 0.15 * Second);
        const test::TStreamFacts* video = facts.Find(AVMEDIA_TYPE_VIDEO);
        const test::TStreamFacts* audio = facts.Find(AVMEDIA_TYPE_AUDIO);
        // Fatal on purpose: past these two checks a stream that was found has a non-null expected
        // name, so the codec comparisons below never receive a null pointer.
        ASSERT_EQ(video != nullptr, c.ExpectedVideo != nullptr);
        ASSERT_EQ(audio != nullptr, c.ExpectedAudio != nullptr);
        // Find looks for one type at a time, so the total is what reveals a surplus stream, such
        // as a second audio track.
        EXPECT_EQ(facts.Streams.size(), (video ? 1u : 0u) + (audio ? 1u : 0u));
        if (video) {
            EXPECT_EQ(video->Codec, c.ExpectedVideo);
            // The specification above sets neither size, sample rate nor channels, so 160 by 120,
            // 44100 Hz and stereo are the defaults of TMediaSpec.
            EXPECT_EQ(video->Width, 160);
            EXPECT_EQ(video->Height, 120);
        }
        if (audio) {
            EXPECT_EQ(audio->Codec, c.ExpectedAudio);
            EXPECT_EQ(audio->SampleRate, 44100);
            EXPECT_EQ(audio->Channels, 2);
        }
    }
}

TEST_F(MediaFixtures, StillImagesFollowTheExtension) {
    // The second name is the codec and not the extension: FFmpeg reads a .jpg file as mjpeg.
    const std::pair<const char*, const char*> cases[] = {{"still.jpg", "mjpeg"},
                                                         {"still.png", "png"},
                                                         {"still.bmp", "bmp"},
                                                         {"still.gif", "gif"},
                                                         {"still.tiff", "tiff"}};
    for (const auto& [file, codec] : cases) {
        test::MakeStillImage(Folder.File(file), 64, 48);
        const test::TMediaFacts facts = ReadMediaFacts(Folder.File(file));
        // Must be fatal, since the lines below index the first stream.
        ASSERT_EQ(facts.Streams.size(), 1u) << file;
        EXPECT_EQ(facts.Streams[0].Codec, codec);
        EXPECT_EQ(facts.Streams[0].Width, 64);
        EXPECT_EQ(facts.Streams[0].Height, 48);
    }
}

TEST_F(MediaFixtures, SizeRatesChannelsAndPixelFormatAreHonoured) {
    // Width, sample rate, channel count and duration differ from the defaults, so a setting that
    // was ignored cannot pass by chance.
    TMediaSpec spec;
    spec.VideoCodec = "libx264";
    spec.PixelFormat = AV_PIX_FMT_YUV444P;
    spec.Width = 320;
    spec.Height = 240;
    spec.FrameRate = {30000, 1001};
    spec.SampleRate = 48000;
    spec.Channels = 1;
    spec.Duration = 2;
    MakeMediaFile(Folder.File("sized.mkv"), spec);
    const test::TMediaFacts facts = ReadMediaFacts(Folder.File("sized.mkv"));
    // FFmpeg has one demuxer for Matroska and WebM, and its name lists both.
    EXPECT_EQ(facts.Format, "matroska,webm");
    EXPECT_NEAR(static_cast<double>(facts.Duration), 2 * Second, 0.15 * Second);
    // Stops the test before the pointers returned by Find are dereferenced.
    ASSERT_TRUE(facts.Find(AVMEDIA_TYPE_VIDEO) && facts.Find(AVMEDIA_TYPE_AUDIO));
    EXPECT_EQ(facts.Find(AVMEDIA_TYPE_VIDEO)->Width, 320);
    EXPECT_EQ(facts.Find(AVMEDIA_TYPE_VIDEO)->Format, AV_PIX_FMT_YUV444P);
    EXPECT_EQ(facts.Find(AVMEDIA_TYPE_AUDIO)->SampleRate, 48000);
    EXPECT_EQ(facts.Find(AVMEDIA_TYPE_AUDIO)->Channels, 1);
}

TEST_F(MediaFixtures, TimestampJumpLengthensTheClip) {
    TMediaSpec spec;
    spec.VideoCodec = "mpeg4";
    // The default clip lasts one second, and the jump of 5 seconds brings it to 6, within 0.2
    // seconds.
    spec.TimestampJump = 5;
    MakeMediaFile(Folder.File("jump.mkv"), spec);
    EXPECT_NEAR(static_cast<double>(ReadMediaFacts(Folder.File("jump.mkv")).Duration), 6 * Second,
                0.2 * Second);
}

TEST_F(MediaFixtures, TruncatedFileKeepsTheGivenBytes) {
    TMediaSpec spec;
    spec.VideoCodec = "mpeg4";
    spec.TruncateTo = 3000;
    MakeMediaFile(Folder.File("cut.mp4"), spec);
    // The exact size is checked first, which shows that the file exists and that the exception
    // below comes from its cut content.
    EXPECT_EQ(std::filesystem::file_size(Folder.File("cut.mp4")), 3000u);
    EXPECT_THROW(ReadMediaFacts(Folder.File("cut.mp4")), FFmpegException)
        << "the index at the end is gone";
}

TEST_F(MediaFixtures, NonAsciiNameGoesThroughTheUnicodeProtocol) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // The C locale cannot express the Cyrillic name, which forces the route through the Unicode
    // protocol; the assertion below confirms it.
    std::setlocale(LC_CTYPE, "C");
    const std::string path = Folder.File("\xD0\xBA\xD0\xBB\xD0\xB8\xD0\xBF.mp4"); // клип.mp4
    ASSERT_TRUE(IsUnicodeFileName(ToLibraryFileName(path)));
    TMediaSpec spec;
    spec.VideoCodec = "mpeg4";
    MakeMediaFile(path, spec);
    const test::TMediaFacts facts = ReadMediaFacts(path);
    // The locale belongs to the whole process, so it is restored as soon as the file has been
    // read.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(facts.Streams.size(), 2u);
    EXPECT_NEAR(static_cast<double>(facts.Duration), Second, 0.15 * Second);
}

} // namespace
} // namespace lumavid

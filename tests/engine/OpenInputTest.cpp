/*
 * Opens files through the converter and checks what that leaves behind: the list of inputs, the
 * option state and the error text. Options are parsed first and then consumed by the next attempt
 * to open, even a failing one, so the order of the calls is part of what is tested. One clip, made
 * once for the suite, serves most of the tests, and the numbers they expect come from its
 * specification. A last test maps library error codes to texts without opening anything.
 */
#include "ConverterTestFixture.h"
#include "support/MediaFixtures.h"

#include <filesystem>
#include <fstream>
#include <random>

namespace lumavid::test {
namespace {

class OpenInput : public ConverterTest {
protected:
    // This hides the function of the same name in the base class, so the base version has to be
    // called explicitly.
    static void SetUpTestSuite() {
        ConverterTest::SetUpTestSuite();
        Folder = new TTempFolder;
        TMediaSpec spec;
        // The later tests rely on these values: 640 by 480 gives the aspect ratio 4:3, and one
        // channel gives the mono layout.
        spec.Width = 640;
        spec.Height = 480;
        spec.SampleRate = 48000;
        spec.Channels = 1;
        MakeMediaFile(Folder->File("clip.mp4"), spec);
    }
    static void TearDownTestSuite() {
        delete Folder;
        Folder = nullptr;
    }
    // A pointer, so that the folder is created and deleted with the suite and not with the
    // program's static objects.
    static TTempFolder* Folder;
};

TTempFolder* OpenInput::Folder = nullptr;

TEST_F(OpenInput, BadFilesFailWithTheirMessageAndChangeNothing) {
    const std::string empty = Folder->File("empty.mp4");
    std::ofstream(empty).close();
    const std::string noise = Folder->File("noise.avi");
    {
        // The inner scope closes the stream, so the noise is fully written before the file is
        // opened.
        std::ofstream out(noise, std::ios::binary);
        // The fixed seed produces the same noise in each run, so the outcome cannot vary.
        std::mt19937 random(7);
        for (int i = 0; i < 65536; ++i)
            out.put(static_cast<char>(random()));
    }
    const std::string folder = Folder->File("folder.mp4");
    // A folder does exist, so it has to give another message than the missing file.
    std::filesystem::create_directory(folder);
    const std::string cut = Folder->File("cut.mp4");
    TMediaSpec truncated;
    truncated.TruncateTo = 3000;
    MakeMediaFile(cut, truncated);

    const std::pair<std::string, std::string> cases[] = {
        {Folder->File("missing.mp4"), ": no such file or directory"},
        {empty, ": Unknown format"},
        {noise, ": Unknown format"},
        {folder, ": Error while opening file"},
        {cut, ": Unknown format"}, // cut before its index: no demuxer accepts it
    };
    for (const auto& [path, message] : cases) {
        // Set again for each file, because the check at the end of the loop expects the failed
        // attempt to have used it up.
        C.ParseOption("vcodec", "h264");
        EXPECT_FALSE(C.OpenInputFile(path)) << path;
        EXPECT_EQ(C.LastErrMsg(), path + message);
        EXPECT_EQ(C.nb_input_files(), 0);
        EXPECT_FALSE(S().Fvideo_codec_name); // consumed by the attempt
    }
}

TEST_F(OpenInput, TheInputFeedsTheOptionState) {
    ASSERT_TRUE(C.OpenInputFile(Folder->File("clip.mp4"))) << C.LastErrMsg();
    EXPECT_EQ(C.nb_input_files(), 1);
    EXPECT_EQ(S().Fframe_width, 640);
    EXPECT_EQ(S().Fframe_height, 480);
    EXPECT_FLOAT_EQ(S().Fframe_aspect_ratio, 4.0f / 3.0f);
    EXPECT_EQ(S().Fframe_pix_fmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(S().Fframe_rate.num, 25);
    EXPECT_EQ(S().Fframe_rate.den, 1);
    EXPECT_EQ(S().Faudio_sample_rate, 48000);
    EXPECT_EQ(S().Faudio_channels, 1);
    EXPECT_EQ(S().Fchannel_layout, int64_t(AV_CH_LAYOUT_MONO));
    EXPECT_NE(S().Faudio_sample_fmt, AV_SAMPLE_FMT_NONE);
    EXPECT_NEAR(double(C.TotalOutputDuration()), 1000000.0, 100000.0);
    // One entry for the video stream and one for the audio stream.
    ASSERT_EQ(C.InputFiles()[0].decoders.size(), 2u);

    // 500 rows are more than the picture's 480, so the option is refused.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("croptop", "500"); }),
              "Vertical crop dimensions are outside the range of the original image.\n"
              "Remember to crop first and scale second.");
    C.ParseOption("croptop", "40");
    // 480 - 40 = 440, which also shows that the refused crop of 500 changed nothing.
    EXPECT_EQ(S().Fframe_height, 440);

    // The automatic norm of a target follows the opened input's 25 frames per second.
    C.ParseOption("target", "dvd");
    // 576 is the height of a PAL DVD picture; an NTSC one has 480.
    EXPECT_EQ(S().Fframe_height, 576);
}

TEST_F(OpenInput, DecoderChoicesFormatNamesAndStartPosition) {
    // Two different failures: a name no decoder has, then a real decoder of the wrong type, as
    // mpeg4 is video. The second message also shows that "nosuch" did not survive the first
    // attempt.
    C.ParseOption("vcodec", "nosuch");
    EXPECT_FALSE(C.OpenInputFile(Folder->File("clip.mp4")));
    EXPECT_EQ(C.LastErrMsg(), "Unknown decoder 'nosuch'");
    C.ParseOption("acodec", "mpeg4");
    EXPECT_FALSE(C.OpenInputFile(Folder->File("clip.mp4")));
    EXPECT_EQ(C.LastErrMsg(), "Invalid decoder type 'mpeg4'");

    C.ParseOption("f", "nosuchformat"); // an unknown name means automatic detection
    C.ParseOption("ss", "0.5");
    C.ParseOption("vn", "1");
    C.ParseOption("vc", "3");
    ASSERT_TRUE(C.OpenInputFile(Folder->File("clip.mp4"))) << C.LastErrMsg();
    // The requested format, start time and video channel are back at their neutral values, so they
    // cannot leak into the next input.
    EXPECT_EQ(S().Flast_asked_format, "");
    EXPECT_EQ(S().Fstart_time, 0);
    EXPECT_EQ(S().Fvideo_channel, 0);
    const TInputFile& input = C.InputFiles()[0];
    // Half a second is 500000 microseconds, and the offset is negative because it moves the
    // timestamps back towards zero.
    EXPECT_LE(input.ts_offset, -500000);
    // The option vn switched video off, so packets of the video stream are discarded.
    EXPECT_EQ(input.ctx->streams[0]->discard, AVDISCARD_ALL);
}

TEST_F(OpenInput, NamesOutsideTheLocaleOpenThroughTheUnicodeProtocol) {
    const std::string path = Folder->File("\xD0\xBA\xD0\xBB\xD0\xB8\xD0\xBF.mp4"); // клип.mp4
    MakeMediaFile(path);
    ASSERT_TRUE(C.OpenInputFile(path)) << C.LastErrMsg();
    EXPECT_EQ(C.InputFiles()[0].ctx->nb_streams, 2u);
}

// EACCES gets the general opening error, the same text the folder produces above.
TEST(OpenErrorTexts, LibraryCodesMapToTheirTexts) {
    const std::pair<int, std::string> cases[] = {
        {AVERROR_INVALIDDATA, "f: Unknown format"},
        {AVERROR(EINVAL), "f: Error while parsing header"},
        {AVERROR(ENOMEM), "f: memory allocation error occurred"},
        {AVERROR(EIO), "f: I/O error occurred\r\nUsually that means that input file is "
                       "truncated and/or corrupted."},
        {AVERROR(ENOENT), "f: no such file or directory"},
        {AVERROR(EACCES), "f: Error while opening file"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(OpenErrorText("f", code), text) << code;
    // The text is long, so only its first 40 characters are compared, up to and including "Use".
    EXPECT_EQ(OpenErrorText("f", AVERROR(EDOM)).substr(0, 40),
              "f: Incorrect image filename syntax.\r\nUse");
}

} // namespace
} // namespace lumavid::test

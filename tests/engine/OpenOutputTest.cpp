/*
 * Opens outputs through the converter and checks the contexts, streams, encoders and error texts
 * that result, without running a conversion. The suite makes its input media once; tests hand them
 * to OpenInputFile, set options with ParseOption and then call OpenOutputFile, which returns the
 * number of outputs so far or -1. Options must be parsed before the output they are meant for,
 * because opening it uses them up. The last tests look at parked encoders and at how codecs share
 * the processor cores.
 */
#include "ConverterTestFixture.h"
#include "engine/runtime/CodecThreads.h"
#include "support/MediaFixtures.h"

#include <filesystem>
#include <fstream>

namespace lumavid::test {
namespace {

class OpenOutput : public ConverterTest {
protected:
    // This static function hides the base one, and gtest calls just the most derived version, so
    // the base setup has to be called by hand.
    static void SetUpTestSuite() {
        ConverterTest::SetUpTestSuite();
        Inputs = new TTempFolder;
        MakeMediaFile(Inputs->File("av.mp4"));
        TMediaSpec audio;
        audio.Video = false;
        MakeMediaFile(Inputs->File("tone.wav"), audio);
        TMediaSpec half;
        half.Duration = 0.5;
        MakeMediaFile(Inputs->File("half.mp4"), half);
    }
    static void TearDownTestSuite() {
        // Clearing the pointer keeps a repeated run of the suite from seeing a deleted folder; the
        // setup allocates a new one.
        delete Inputs;
        Inputs = nullptr;
    }

    // Reads the types from the muxer's own streams in stream order, so a comparison checks order
    // as well as presence. The index starts at 0 while OpenOutputFile returns a count: after a
    // return of 2, the new output is index 1.
    std::vector<AVMediaType> StreamTypes(int output) const {
        std::vector<AVMediaType> types;
        const AVFormatContext* ctx = C.OutputFiles()[output]->ctx.get();
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            types.push_back(ctx->streams[i]->codecpar->codec_type);
        return types;
    }
    // The pointer is borrowed; the stream entry of the output keeps ownership.
    const AVCodecContext* Encoder(int output, int stream) const {
        return C.OutputFiles()[output]->streams[stream].codec.get();
    }

    // Shared by the tests of the suite, so they must leave these files unchanged. Out belongs to
    // the fixture object, which gtest builds anew for each test.
    static TTempFolder* Inputs;
    TTempFolder Out;
};

TTempFolder* OpenOutput::Inputs = nullptr;

// No input is open here, yet mp4 still gets a video and an audio stream, which is what lets the
// codec rows reach new_video_stream and new_audio_stream.
TEST_F(OpenOutput, FailuresLeaveNoOutputAndNoFile) {
    // A regular file, used below as if it were a folder, so that a path under it cannot be
    // created.
    std::ofstream(Out.File("plain.txt")).close();
    struct Case {
        const char* option;
        const char* value;
        std::string file;
        std::string message;
    };
    // The mpeg4 row names an existing encoder of the wrong media type, hence "Invalid" and not
    // "Unknown". The rc_override text passes ParseOption and is refused when the video stream is
    // built.
    const Case cases[] = {
        {"", "", Out.File("out.xyz"),
         "Unable to find a suitable output format for '" + Out.File("out.xyz") + "'"},
        {"f", "nosuch", Out.File("out.mp4"),
         "Requested output format 'nosuch' is not a suitable output format"},
        {"", "", Out.File("missing/out.mp4"),
         "Could not open '" + Out.File("missing/out.mp4") + "'"},
        {"", "", Out.File("plain.txt/out.mp4"),
         "Could not open '" + Out.File("plain.txt/out.mp4") + "'"},
        {"vcodec", "nosuch", Out.File("out.mp4"),
         "new_video_stream fail: Unknown encoder 'nosuch'"},
        {"acodec", "libamr_nb", Out.File("out.mp4"),
         "new_audio_stream fail: Unknown encoder 'libamr_nb'"},
        {"acodec", "mpeg4", Out.File("out.mp4"),
         "new_audio_stream fail: Invalid encoder type 'mpeg4'"},
        {"rc_override", "1,2", Out.File("out.mp4"),
         "new_video_stream fail: error parsing rc_override"},
    };
    for (const Case& c : cases) {
        // Without the reset, vcodec=nosuch would still be set in the acodec rows and fail there
        // first.
        C.ResetOptionState();
        if (*c.option) C.ParseOption(c.option, c.value);
        EXPECT_EQ(C.OpenOutputFile(c.file, false), -1) << c.file;
        EXPECT_EQ(C.LastErrMsg(), c.message);
        EXPECT_EQ(C.nb_output_files(), 0);
        EXPECT_FALSE(std::filesystem::exists(c.file)) << c.file;
        // The asked format is forgotten after a failure too, even in the row that set it to
        // "nosuch".
        EXPECT_EQ(S().Flast_asked_format, "");
    }
}

TEST_F(OpenOutput, StreamsFollowTheInputsAndTheDisableFlags) {
    ASSERT_TRUE(C.OpenInputFile(Inputs->File("tone.wav"))) << C.LastErrMsg();
    ASSERT_EQ(C.OpenOutputFile(Out.File("audio.mp4"), false), 1) << C.LastErrMsg();
    EXPECT_EQ(StreamTypes(0), std::vector<AVMediaType>{AVMEDIA_TYPE_AUDIO});
    EXPECT_FALSE(std::filesystem::exists(Out.File("audio.mp4"))); // created by the run

    // Both inputs are now open, so the next outputs could take video from this one.
    ASSERT_TRUE(C.OpenInputFile(Inputs->File("av.mp4"))) << C.LastErrMsg();
    C.ParseOption("vn", "1");
    // This opening uses up vn: both.mkv is opened next with no reset in between and has its video
    // stream again.
    ASSERT_EQ(C.OpenOutputFile(Out.File("novideo.mp4"), false), 2) << C.LastErrMsg();
    EXPECT_EQ(StreamTypes(1), std::vector<AVMediaType>{AVMEDIA_TYPE_AUDIO});
    ASSERT_EQ(C.OpenOutputFile(Out.File("both.mkv"), false), 3) << C.LastErrMsg();
    EXPECT_EQ(StreamTypes(2), (std::vector<AVMediaType>{AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}));
}

// Joining adds one output entry per input, and the first and last entries are the same object. A
// second join is refused and leaves the count at 3.
TEST_F(OpenOutput, JoinRepeatsTheOutputOncePerInput) {
    for (const char* name : {"av.mp4", "half.mp4", "av.mp4"})
        ASSERT_TRUE(C.OpenInputFile(Inputs->File(name))) << C.LastErrMsg();
    // Durations are in AV_TIME_BASE units, that is microseconds, the unit TotalOutputDuration is
    // compared in.
    int64_t sum = 0;
    for (const TInputFile& input : C.InputFiles())
        sum += input.ctx->duration;
    ASSERT_EQ(C.OpenOutputFile(Out.File("joined.mp4"), true), 3) << C.LastErrMsg();
    EXPECT_TRUE(C.JoinMode());
    EXPECT_EQ(C.OutputFiles()[0], C.OutputFiles()[2]);
    EXPECT_EQ(C.TotalOutputDuration(), sum);
    EXPECT_EQ(C.OpenOutputFile(Out.File("again.mp4"), true), -1);
    EXPECT_EQ(C.LastErrMsg(), "Cannot join more than one output file.");
    EXPECT_EQ(C.nb_output_files(), 3);
}

TEST_F(OpenOutput, DvdTargetReachesTheMuxerAndTheEncoders) {
    ASSERT_TRUE(C.OpenInputFile(Inputs->File("av.mp4"))) << C.LastErrMsg();
    C.ParseOption("target", "pal-dvd");
    ASSERT_EQ(C.OpenOutputFile(Out.File("disc.mpg"), false), 1) << C.LastErrMsg();
    AVFormatContext* ctx = C.OutputFiles()[0]->ctx.get();
    EXPECT_STREQ(ctx->oformat->name, "dvd");
    EXPECT_EQ(ctx->packet_size, 2048u);
    int64_t muxrate = 0;
    // muxrate is a private option of the muxer, not a field of the context like packet_size, so
    // the search has to include child objects. A failed lookup would leave the 0 and fail the next
    // check.
    FF.av_opt_get_int(ctx, "muxrate", AV_OPT_SEARCH_CHILDREN, &muxrate);
    EXPECT_EQ(muxrate, 10080000);
    const AVCodecContext* video = Encoder(0, 0);
    EXPECT_STREQ(C.OutputFiles()[0]->streams[0].encoder->name, "mpeg2video");
    EXPECT_EQ(video->width, 720);
    EXPECT_EQ(video->height, 576);
    EXPECT_EQ(video->bit_rate, 6000000);
    EXPECT_EQ(video->gop_size, 15);
    // PAL runs at 25 frames a second, so one tick is 1/25 s and a group of 15 pictures lasts 0.6
    // s.
    EXPECT_EQ(video->time_base.num, 1);
    EXPECT_EQ(video->time_base.den, 25);
    const AVCodecContext* audio = Encoder(0, 1);
    EXPECT_STREQ(C.OutputFiles()[0]->streams[1].encoder->name, "ac3");
    EXPECT_EQ(audio->bit_rate, 448000);
    EXPECT_EQ(audio->sample_rate, 48000);
    EXPECT_EQ(audio->ch_layout.nb_channels, 2);
}

TEST_F(OpenOutput, OlderEncoderNamesFindTheirSuccessors) {
    // Pairs of the asked name and the name expected back. libfaac becomes aac and vorbis becomes
    // libvorbis; the others must come back under their own names, which needs those encoders in
    // the libraries under test.
    const std::pair<const char*, const char*> cases[] = {
        {"libfaac", "aac"},         {"vorbis", "libvorbis"},
        {"libxvid", "libxvid"},     {"libmp3lame", "libmp3lame"},
        {"wmv2", "wmv2"},           {"wmav2", "wmav2"},
        {"rv10", "rv10"},           {"msmpeg4", "msmpeg4"},
        {"libx264", "libx264"},     {"dvvideo", "dvvideo"},
        {"pcm_s16le", "pcm_s16le"}, {"libtheora", "libtheora"},
    };
    for (const auto& [older, current] : cases) {
        const TCodecChoice choice = ResolveCodecName(older, true);
        ASSERT_NE(choice.codec, nullptr) << older;
        EXPECT_STREQ(choice.codec->name, current);
    }
    // A name with no successor gives a null codec and no substitute; OpenOutputFile reports the
    // same name as an unknown encoder.
    EXPECT_EQ(ResolveCodecName("libamr_nb", true).codec, nullptr);
    // Without libxvid the MPEG-4 encoder stands in, with the xvid tag.
    const auto& xvid = CodecSuccessors("libxvid", true);
    ASSERT_EQ(xvid.size(), 2u);
    EXPECT_STREQ(xvid[1].name, "mpeg4");
    EXPECT_EQ(MakeCodecTag(xvid[1].tag), MKTAG('X', 'V', 'I', 'D'));

    C.ParseOption("acodec", "libfaac");
    C.ParseOption("vcodec", "copy");
    // Again no input is open: video is stream 0 and audio stream 1.
    ASSERT_EQ(C.OpenOutputFile(Out.File("names.mp4"), false), 1) << C.LastErrMsg();
    EXPECT_STREQ(C.OutputFiles()[0]->streams[1].encoder->name, "aac");
    EXPECT_TRUE(C.OutputFiles()[0]->streams[0].stream_copy);
}

TEST_F(OpenOutput, MetadataLanguagesAndExtraStreams) {
    ASSERT_TRUE(C.OpenInputFile(Inputs->File("av.mp4"))) << C.LastErrMsg();
    C.ParseOption("metadata", "title=abc");
    C.ParseOption("alang", "eng");
    C.ParseOption("g", "33");
    ASSERT_EQ(C.OpenOutputFile(Out.File("tags.mkv"), false), 1) << C.LastErrMsg();
    AVFormatContext* ctx = C.OutputFiles()[0]->ctx.get();
    ASSERT_NE(FF.av_dict_get(ctx->metadata, "title", nullptr, 0), nullptr);
    EXPECT_STREQ(FF.av_dict_get(ctx->metadata, "title", nullptr, 0)->value, "abc");
    EXPECT_STREQ(FF.av_dict_get(ctx->streams[1]->metadata, "language", nullptr, 0)->value, "eng");
    EXPECT_EQ(Encoder(0, 0)->gop_size, 33);
    // Both values have moved into the output, and the option state is emptied so that a later
    // output does not inherit them.
    EXPECT_TRUE(S().Fmetadata.empty());
    EXPECT_TRUE(S().Faudio_language.empty());

    TOutputOptions options;
    // Each line asks for one more stream, added in written order: audio becomes stream 2 and video
    // stream 3. The acodec parsed after the opening applies to the new audio stream.
    options.ExtOptions = "newaudio=\nnewvideo=";
    C.ParseOption("acodec", "mp2");
    C.ApplyNewStreamOptions(options);
    EXPECT_EQ(StreamTypes(0), (std::vector<AVMediaType>{AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO,
                                                        AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_VIDEO}));
    EXPECT_STREQ(C.OutputFiles()[0]->streams[2].encoder->name, "mp2");
}

// Parking drops the private data of the encoders but keeps their contexts; unparking must rebuild
// that data with the values the user had set.
TEST_F(OpenOutput, ParkedEncodersGetTheirPrivateOptionsBackForTheRun) {
    ASSERT_TRUE(C.OpenInputFile(Inputs->File("av.mp4"))) << C.LastErrMsg();
    C.ParseOption("acodec", "aac");
    C.ParseOption("aac_coder", "twoloop");
    ASSERT_EQ(C.OpenOutputFile(Out.File("parked.mp4"), false), 1) << C.LastErrMsg();
    // Fetches the encoder again on each call. The start value -1 differs from the values expected
    // below, so a failed lookup shows.
    const auto privateOption = [this](const char* name) {
        int64_t value = -1;
        FF.av_opt_get_int(Encoder(0, 1)->priv_data, name, 0, &value);
        return value;
    };
    constexpr int64_t kTwoLoop = 1, kFast = 2; // the coder's values
    // The set value must differ from the default, 1 against 2, or the check after unparking could
    // not tell restoring from resetting.
    ASSERT_EQ(privateOption("aac_coder"), kTwoLoop) << "the default is " << kFast;

    C.ParkEncoders();
    for (int stream : {0, 1})
        EXPECT_EQ(Encoder(0, stream)->priv_data, nullptr) << stream;
    C.ParkEncoders(); // nothing left to park

    C.UnparkEncoders();
    ASSERT_NE(Encoder(0, 0)->priv_data, nullptr);
    ASSERT_NE(Encoder(0, 1)->priv_data, nullptr);
    EXPECT_EQ(privateOption("aac_coder"), kTwoLoop);
    EXPECT_EQ(privateOption("aac_is"), 1) << "a default comes back as the default";
}

TEST_F(OpenOutput, CodecsShareTheCoresAmongRunningTasks) {
    struct Case {
        int cores, tasks, threads;
    };
    // With several tasks the cores are divided and rounded down, but never below 1: 8/3 gives 2,
    // 2/4 gives 1, and an unknown core count of 0 gives 1. With one task or none the result is 0,
    // which libavcodec takes as automatic.
    for (const Case& c :
         {Case{8, 0, 0}, Case{8, 1, 0}, Case{8, 3, 2}, Case{2, 4, 1}, Case{0, 2, 1}})
        EXPECT_EQ(CodecThreadCount(c.cores, c.tasks), c.threads) << c.cores << "/" << c.tasks;

    // Decided when the run opens the codec, with the tasks running then.
    const int before = RunningTaskCount();
    {
        TRunningTaskScope first, second;
        EXPECT_EQ(RunningTaskCount(), before + 2);
        const AVCodec* codec = FF.avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        TCodecContextPtr enc(FF.avcodec_alloc_context3(codec));
        enc->width = 160;
        enc->height = 120;
        enc->time_base = {1, 25};
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        TCodecRegistry registry;
        ASSERT_GE(registry.Open(enc.get(), codec), 0);
        EXPECT_EQ(enc->thread_count, CodecThreadCount());
        // The registry got a raw pointer, so it closes the codec while enc still owns a live
        // context.
        registry.CloseAll();
    }
    EXPECT_EQ(RunningTaskCount(), before);
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("threads", "4"); }), "TODO: option - threads");
}

} // namespace
} // namespace lumavid::test

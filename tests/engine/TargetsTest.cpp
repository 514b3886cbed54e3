/*
 * Applies a named disc or tape preset through the "target" option and checks the figures it leaves
 * behind: the option state, the codec contexts per media type, the format context and the muxer's
 * dictionary. A preset is a norm prefix and a type, and without a prefix the norm follows the
 * frame rate set earlier. Options build up on the one converter, so those a preset reads must be
 * parsed before it, and a second preset in the same test needs a reset first.
 */
#include "ConverterTestFixture.h"

namespace lumavid::test {
namespace {

using Targets = ConverterTest;

// A missing option reads as an empty string, so a preset that forgot to set it fails the
// comparison instead of dereferencing null.
std::string MuxerOption(const TCustomFFmpeg& c, const char* name) {
    const AVDictionaryEntry* e = FF.av_dict_get(c.Options().format_private.get(), name, nullptr, 0);
    return e != nullptr ? e->value : "";
}

TEST_F(Targets, PalDvdSetsEveryFigure) {
    // The spaces around the name are part of the test: they must not keep the preset from being
    // found.
    C.ParseOption("target", " pal-dvd ");
    EXPECT_EQ(S().Fvideo_codec_name, "mpeg2video");
    EXPECT_EQ(S().Faudio_codec_name, "ac3");
    EXPECT_EQ(S().Flast_asked_format, "dvd");
    EXPECT_EQ(S().Fframe_width, 720);
    EXPECT_EQ(S().Fframe_height, 576);
    EXPECT_EQ(S().Fframe_rate.num, 25);
    EXPECT_EQ(S().Fframe_rate.den, 1);
    const AVCodecContext* video = CodecOpts(AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video->gop_size, 15);
    EXPECT_EQ(video->bit_rate, 6000000);
    EXPECT_EQ(video->rc_max_rate, 9000000);
    EXPECT_EQ(video->rc_min_rate, 0);
    // In bits: 1835008 / 8 / 1024 = 224 KiB. The VCD figure below, 327680, is 40 KiB.
    EXPECT_EQ(video->rc_buffer_size, 1835008);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_AUDIO)->bit_rate, 448000);
    EXPECT_EQ(S().Faudio_sample_rate, 48000);
    EXPECT_EQ(C.Options().avformat_opts->packet_size, 2048u);
    EXPECT_EQ(MuxerOption(C, "muxrate"), "10080000");
    EXPECT_TRUE(Logged(llInfo, "Assuming 16:9 for aspect ratio"));
    EXPECT_FLOAT_EQ(S().Fframe_aspect_ratio, 16.0f / 9.0f);
    // The prefix named the norm, so nothing was assumed from a frame rate.
    EXPECT_FALSE(Logged(llVerbose, "Assuming PAL for target."));
}

TEST_F(Targets, VcdAndSvcdFigures) {
    C.ParseOption("target", "ntsc-vcd");
    EXPECT_EQ(S().Fvideo_codec_name, "mpeg1video");
    EXPECT_EQ(S().Faudio_codec_name, "mp2");
    EXPECT_EQ(S().Fframe_width, 352);
    EXPECT_EQ(S().Fframe_height, 240);
    EXPECT_EQ(S().Fframe_rate.num, 30000);
    // 18 frames at 30000/1001 last about 0.6 s, as do the 15 of the PAL preset at 25.
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->gop_size, 18);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->rc_min_rate, 1150000);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->rc_buffer_size, 327680);
    EXPECT_EQ(C.Options().avformat_opts->packet_size, 2324u);
    EXPECT_EQ(MuxerOption(C, "muxrate"), "1411200");
    EXPECT_FLOAT_EQ(S().Fmux_preload, 0.44f);
    EXPECT_TRUE(Logged(llInfo, "Assuming 4:3 for aspect ratio"));
    EXPECT_FLOAT_EQ(S().Fframe_aspect_ratio, 4.0f / 3.0f);

    C.ResetOptionState();
    // The VCD run logged the very 4:3 message that must be absent below, so old entries would fail
    // that check.
    Logs.clear();
    // One channel is asked for and the preset overrides it with two, while the aspect given
    // beforehand is kept and replaces the assumed 4:3.
    C.ParseOption("ac", "1");
    C.ParseOption("aspect", "16:9");
    C.ParseOption("target", "film-svcd");
    EXPECT_EQ(S().Fframe_rate.num, 24000);
    EXPECT_EQ(S().Fframe_height, 480);
    EXPECT_EQ(S().Faudio_channels, 2);
    EXPECT_FLOAT_EQ(S().Fframe_aspect_ratio, 16.0f / 9.0f);
    EXPECT_FALSE(Logged(llInfo, "Assuming 4:3 for aspect ratio"));
    // The older "+scan_offset" codec flag reaches the MPEG-2 encoder's own option.
    const AVDictionaryEntry* scan = FF.av_dict_get(
        C.Options().codec_private[AVMEDIA_TYPE_VIDEO].get(), "scan_offset", nullptr, 0);
    ASSERT_NE(scan, nullptr);
    EXPECT_STREQ(scan->value, "true");
}

TEST_F(Targets, AutomaticNormFollowsTheFrameRate) {
    // No rate at all (an audio-only input): the default norm.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("target", "dvd"); }), "");
    EXPECT_EQ(S().Fframe_height, 480);

    struct Case {
        const char* rate;
        int height;
        const char* assumed;
    };
    // A rate of 25 gives PAL. 50 settles nothing by itself and ends as NTSC through the default
    // norm, as the last step of this test shows.
    for (const Case& c : {Case{"30000/1001", 480, "NTSC"}, Case{"25", 576, "PAL"},
                          Case{"24000/1001", 480, "NTSC"}, Case{"50", 480, "NTSC"}}) {
        C.ResetOptionState();
        Logs.clear();
        C.ParseOption("r", c.rate);
        C.ParseOption("target", "dvd"); // undecided rates take the default norm "ntsc"
        EXPECT_EQ(S().Fframe_height, c.height) << c.rate;
        EXPECT_TRUE(Logged(llVerbose, std::string("Assuming ") + c.assumed + " for target."));
    }
    C.ResetOptionState();
    C.ParseOption("r", "50");
    // The same rate of 50 that gave 480 lines above gives 576 once the fallback norm passed in is
    // "pal".
    C.ApplyTarget("dvd", "auto", "pal");
    EXPECT_EQ(S().Fframe_height, 576);
}

TEST_F(Targets, DvTargetsAndUnknownTypes) {
    struct Case {
        const char* target;
        AVPixelFormat format;
        int height;
    };
    // The pixel format depends on norm and type together: plain DV differs between PAL and NTSC.
    // The film prefix takes the 480 lines of NTSC.
    for (const Case& c :
         {Case{"pal-dv", AV_PIX_FMT_YUV420P, 576}, Case{"ntsc-dv", AV_PIX_FMT_YUV411P, 480},
          Case{"film-dv50", AV_PIX_FMT_YUV422P, 480}}) {
        C.ResetOptionState();
        C.ParseOption("target", c.target);
        EXPECT_EQ(S().Fframe_pix_fmt, c.format) << c.target;
        EXPECT_EQ(S().Fframe_height, c.height) << c.target;
        EXPECT_EQ(S().Flast_asked_format, "dv");
        EXPECT_EQ(S().Faudio_sample_rate, 48000);
        EXPECT_EQ(S().Faudio_channels, 2);
    }
    // A valid norm prefix does not rescue an unknown type.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("target", "pal-foo"); }), "Unknown target type");
}

} // namespace
} // namespace lumavid::test

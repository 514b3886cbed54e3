/*
 * Feeds single options to the converter and checks where they end up: in the option state read
 * through S(), in the library contexts read through CodecOpts, in the log, or in an error text
 * caught by ErrorOf. No media file is opened. Values stay until ResetOptionState, so later steps
 * of a test build on earlier ones, and several checks rely on a refused value leaving the previous
 * one in place.
 */
#include "ConverterTestFixture.h"
#include "engine/runtime/FFmpegException.h"

#include <cmath>

namespace lumavid::test {
namespace {

using OptionParser = ConverterTest;

TEST_F(OptionParser, IntegerValuesTakeDecimalAndBothHexPrefixes) {
    // "$1F" is 1*16+15 = 31 and "0x10" is 16. A leading space is accepted.
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {"$1F", 31}, {"0x10", 16}, {"-3", -3}, {" 7", 7}};
    for (const auto& [text, expected] : cases) {
        C.ParseOption("vdt", text);
        EXPECT_EQ(S().Fvideo_discard, expected) << text;
    }
    // Refused are text without digits, trailing characters, an empty value, and a number above the
    // 32-bit limit of 2147483647. The message quotes the value as given.
    for (const char* bad : {"abc", "12x", "", "99999999999"})
        EXPECT_EQ(ErrorOf([&] { C.ParseOption("vdt", bad); }),
                  std::string("'") + bad + "' is not a valid integer value");
}

TEST_F(OptionParser, DurationsDatesNumbersAndFlags) {
    C.ParseOption("ss", "00:01:02.5");
    // Times are kept in microseconds: 62.5 s becomes 62500000.
    EXPECT_EQ(S().Fstart_time, 62500000);
    C.ParseOption("t", "30");
    EXPECT_EQ(S().Frecording_time, 30000000);
    // The recording time sets the expected total at once, before an output exists.
    EXPECT_EQ(C.TotalOutputDuration(), 30000000);
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("itsoffset", "soon"); }),
              "Invalid duration specification for itsoffset: soon");

    C.ParseOption("timestamp", "2000-01-01T00:00:00Z");
    // Unix seconds; the Z makes the date UTC, so the result does not depend on the local zone. It
    // is 10957 days of 86400 s.
    EXPECT_EQ(S().Frec_timestamp, 946684800);
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("timestamp", "garbage"); }),
              "Invalid date specification for timestamp: garbage");

    C.ParseOption("muxdelay", "1.25");
    EXPECT_FLOAT_EQ(S().Fmux_max_delay, 1.25f);
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("muxdelay", "x"); }),
              "'x' is not a valid floating point value");

    // A flag given with an empty value is switched on; "0" switches it off.
    C.ParseOption("sameq", "");
    EXPECT_TRUE(S().Fsame_quality);
    C.ParseOption("sameq", "0");
    EXPECT_FALSE(S().Fsame_quality);
}

// Three outcomes are told apart: an ignored option leaves an info line, a refused one raises an
// error, and an unknown one passes with no error text and is not remembered.
TEST_F(OptionParser, IgnoredRefusedAndUnknownNames) {
    C.ParseOption("y", "");
    EXPECT_TRUE(Logged(llInfo, "Do nothing: option - y"));
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("threads", "2"); }), "TODO: option - threads");
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("foo", "1"); }), "");
    EXPECT_TRUE(C.Options().opt_names.empty());
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("Y", ""); }), ""); // names are case-sensitive
    EXPECT_FALSE(Logged(llInfo, "Do nothing: option - Y"));
}

TEST_F(OptionParser, LowBitRatesWarnOnTheirOwnContext) {
    const std::string warning = "WARNING: The bitrate parameter is set too low. It takes bits/s "
                                "as argument, not kbits/s";
    struct Case {
        const char* name;
        const char* value;
        bool warns;
    };
    // The rows lie on both sides of the warning limit without fixing it: it falls somewhere
    // between 800 and 800000 for video, and between 64 and 128000 for audio.
    for (const Case& c :
         {Case{"b", "800", true}, Case{"b", "800000", false}, Case{"vb", "800", true},
          Case{"ab", "64", true}, Case{"ab", "128000", false}}) {
        // An earlier row's warning left in the log would make the rows that must stay quiet fail.
        Logs.clear();
        C.ResetOptionState();
        C.ParseOption(c.name, c.value);
        EXPECT_EQ(Logged(llWarning, warning), c.warns) << c.name << "=" << c.value;
        // Both "b" and "vb" go to the video context; of these names just "ab" goes to audio.
        const AVMediaType type = c.name[0] == 'a' ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
        // The warning does not stop the value: 64 is stored as 64.
        EXPECT_EQ(CodecOpts(type)->bit_rate, std::atoll(c.value)) << c.name;
    }
    // "b" is the video bit rate only; the audio context keeps its own.
    C.ResetOptionState();
    // Read after the reset, because the last row of the loop left 128000 in the audio context.
    const int64_t audioDefault = CodecOpts(AVMEDIA_TYPE_AUDIO)->bit_rate;
    C.ParseOption("b", "900000");
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_AUDIO)->bit_rate, audioDefault);
}

TEST_F(OptionParser, CropsAreCheckedAgainstTheFrameSize) {
    // The size comes first because crops are subtracted from it: 240 - 10 leaves a height of 230.
    C.ParseOption("s", "320x240");
    C.ParseOption("croptop", "10");
    EXPECT_EQ(S().Fframe_height, 230);
    EXPECT_EQ(S().Fframe_topBand, 10);
    // A negative crop is skipped without an error and the height stays 230.
    C.ParseOption("croptop", "-1");
    EXPECT_EQ(S().Fframe_height, 230);
    // The limit is the height that remains, not the original 240: cropping 230 of 230 would leave
    // no picture. The width check below likewise refuses 320 of 320.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("cropbottom", "230"); }),
              "Vertical crop dimensions are outside the range of the original image.\n"
              "Remember to crop first and scale second.");
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("cropleft", "320"); }),
              "Horizontal crop dimensions are outside the range of the original image.\n"
              "Remember to crop first and scale second.");
    // The refused cropleft took nothing away, so this gives 320 - 20 = 300.
    C.ParseOption("cropright", "20");
    EXPECT_EQ(S().Fframe_width, 300);
}

TEST_F(OptionParser, AspectQScaleAndPass) {
    C.ParseOption("aspect", "16:9");
    EXPECT_FLOAT_EQ(S().Fframe_aspect_ratio, 1.7777778f);
    C.ParseOption("aspect", "1.5");
    EXPECT_FLOAT_EQ(S().Fframe_aspect_ratio, 1.5f);
    // Refused are a zero denominator, text, zero and a negative ratio; the 1.5 set before must
    // survive them.
    for (const char* bad : {"4:0", "abc", "0", "-4:3"})
        EXPECT_EQ(ErrorOf([&] { C.ParseOption("aspect", bad); }),
                  "Incorrect aspect ratio specification.")
            << bad;
    EXPECT_FLOAT_EQ(S().Fframe_aspect_ratio, 1.5f);

    // The range leaves out 0 and includes 255, which is accepted below.
    for (const char* bad : {"0", "256", "-1"})
        EXPECT_EQ(ErrorOf([&] { C.ParseOption("qscale", bad); }),
                  "qscale must be > 0.0 and <= 255");
    C.ParseOption("qscale", "255");
    EXPECT_FLOAT_EQ(S().Fvideo_qscale, 255);

    EXPECT_EQ(ErrorOf([&] { C.ParseOption("pass", "3"); }), "pass number can be only 1 or 2");
    C.ParseOption("pass", "2");
    EXPECT_EQ(S().Fdo_pass, 2);
}

TEST_F(OptionParser, MetadataTimeStampScaleAndMaps) {
    // The text is split at the first equals sign, so the value may contain more of them.
    C.ParseOption("metadata", "title=a=b");
    ASSERT_EQ(S().Fmetadata.size(), 1u);
    EXPECT_EQ(S().Fmetadata[0], std::make_pair(std::string("title"), std::string("a=b")));
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("metadata", "title"); }), "Missing =");

    C.ParseOption("itsscale", "3:2.0");
    // The value is a stream index and a scale. With no input open yet, the scale is stored under
    // file index 0, stream 3.
    EXPECT_DOUBLE_EQ(S().Finput_files_ts_scale[0][3], 2.0);
    // Stream indexes run from 0 to 19, so 20 is the first one refused; a negative index gets the
    // same message.
    for (const char* bad : {"20:1.0", "-1:1.0"})
        EXPECT_EQ(ErrorOf([&] { C.ParseOption("itsscale", bad); }),
                  "stream index over MAX_STREAMS(20)");

    // Without a second part a stream is its own sync source: "0.1" becomes {0, 1, 0, 1}. In the
    // next line, the part after the colon names file 0x1, that is 1, and stream 0 as the sync
    // source.
    C.ParseOption("map", "0.1");
    C.ParseOption("map", "1.2:0x1.0");
    C.ParseOption("map_meta_data", "1:0");
    EXPECT_EQ(S().Fstream_maps, (std::vector<TStreamMap>{{0, 1, 0, 1}, {1, 2, 1, 0}}));
    EXPECT_EQ(S().Fmeta_data_maps, (std::vector<TMetaDataMap>{{1, 0}}));
    // Two maps are already stored, so counting starts at 2 and fills the list exactly; one more
    // must raise an error and leave the size alone. The metadata maps below start at 1 for the
    // same reason.
    for (int i = 2; i < MAX_STREAM_MAPS; ++i)
        C.ParseOption("map", "0.0");
    EXPECT_NE(ErrorOf([&] { C.ParseOption("map", "0.0"); }), "");
    EXPECT_EQ(S().Fstream_maps.size(), size_t(MAX_STREAM_MAPS));
    for (int i = 1; i < MAX_META_DATA_MAPS; ++i)
        C.ParseOption("map_meta_data", "0:0");
    EXPECT_NE(ErrorOf([&] { C.ParseOption("map_meta_data", "0:0"); }), "");
    EXPECT_EQ(S().Fmeta_data_maps.size(), size_t(MAX_META_DATA_MAPS));
}

TEST_F(OptionParser, PadColourBecomesYUV) {
    // The colour number holds red in its lowest byte, so 255 is pure red and 0xFF0000 is pure
    // blue. The result is in the order Y, U, V and uses the full range: black has Y 0, not 16. Red
    // gives Y = 0.299 * 255, about 76.
    struct Case {
        const char* rgb;
        std::array<uint8_t, 3> yuv;
    };
    for (const Case& c : {Case{"255", {76, 85, 255}}, Case{"0", {0, 128, 128}},
                          Case{"$FFFFFF", {255, 128, 128}}, Case{"0xFF0000", {29, 255, 107}}}) {
        C.ParseOption("padcolor", c.rgb);
        EXPECT_EQ(S().Fpadcolor, c.yuv) << c.rgb;
    }
}

TEST_F(OptionParser, CodecChoicesTagsAndFormats) {
    C.ParseOption("vcodec", "libx264");
    EXPECT_EQ(S().Fvideo_codec_name, "libx264");
    // An empty name leaves the earlier choice alone, while "copy" clears the name and sets the
    // copy flag.
    C.ParseOption("vcodec", "");
    EXPECT_EQ(S().Fvideo_codec_name, "libx264");
    C.ParseOption("vcodec", "copy");
    EXPECT_FALSE(S().Fvideo_codec_name);
    EXPECT_EQ(S().Fvideo_stream_copy, 1);

    // The four characters are packed into one number, the first in the lowest byte. A text of
    // three characters is refused.
    C.ParseOption("vtag", "XVID");
    EXPECT_EQ(S().Fvideo_codec_tag, MKTAG('X', 'V', 'I', 'D'));
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("atag", "mp4"); }),
              "audio tag parameter must be 4 chars");

    C.ParseOption("pix_fmt", "yuv422p");
    EXPECT_EQ(S().Fframe_pix_fmt, AV_PIX_FMT_YUV422P);
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("pix_fmt", "foo"); }),
              "Unknown pixel format requested: foo");
    // Unlike an unknown pixel format, this raises no error; the format ends up as none.
    C.ParseOption("sample_fmt", "foo");
    EXPECT_EQ(S().Faudio_sample_fmt, AV_SAMPLE_FMT_NONE);

    // The abbreviation stands for the exact fraction 30000/1001, not for 29.97.
    C.ParseOption("r", "ntsc");
    EXPECT_EQ(S().Fframe_rate.num, 30000);
    EXPECT_EQ(S().Fframe_rate.den, 1001);
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("r", "abc"); }), "Incorrect frame rate");
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("s", "abc"); }), "Incorrect frame size");

    C.ParseOption("f", "pgmyuv");
    EXPECT_EQ(S().Flast_asked_format, "image2");
    EXPECT_TRUE(Logged(llInfo, "pgmyuv format is deprecated, use image2"));
}

TEST_F(OptionParser, BitstreamFiltersMatricesHooksAndNewStreams) {
    C.ParseOption("vbsf", "h264_mp4toannexb");
    // The name before the equals sign is empty, so no filter is added and no error raised.
    C.ParseOption("absf", "=ignored");
    EXPECT_EQ(S().Fvideo_bitstream_filters, std::vector<std::string>{"h264_mp4toannexb"});
    EXPECT_TRUE(S().Faudio_bitstream_filters.empty());
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("sbsf", "nosuch=1 "); }),
              "Unknown bitstream filter nosuch=1");

    std::string matrix;
    // Builds "1,2,...,63," with its trailing comma, so adding "64" gives exactly 64 coefficients.
    for (int i = 0; i < 63; ++i)
        matrix += std::to_string(i + 1) + ",";
    // The position counts from 0: a 65th value is reported at coefficient 64, and a list that ends
    // after two values at coefficient 1.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("intra_matrix", matrix + "64,65"); }),
              "Syntax error in matrix \"" + matrix + "64,65\" at coeff 64");
    C.ParseOption("intra_matrix", matrix + "64");
    ASSERT_TRUE(S().Fintra_matrix);
    EXPECT_EQ((*S().Fintra_matrix)[63], 64);
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("inter_matrix", "1,2"); }),
              "Syntax error in matrix \"1,2\" at coeff 1");

    // With no adder installed a hook cannot be added, so the option fails.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("vhook", "hook.so a"); }),
              "Failed to add video hook function: hook.so a");
    std::vector<std::string> received;
    C.SetFrameHookAdder([&](const std::vector<std::string>& args) {
        received = args;
        return true;
    });
    // The vertical bar separates the arguments, so spaces stay inside them.
    C.ParseOption("vhook", "my hook.so|-x 1|y");
    EXPECT_EQ(received, (std::vector<std::string>{"my hook.so", "-x 1", "y"}));
    EXPECT_TRUE(S().Fusing_vhook);

    for (const char* kind : {"newvideo", "newaudio", "newsubtitle"})
        EXPECT_EQ(ErrorOf([&] { C.ParseOption(kind, ""); }),
                  "At least one output file must be specified");
}

TEST_F(OptionParser, LibraryOptionsAreCheckedAndRemembered) {
    // SetCodecOption reports failure by its return value and a log line, where ParseOption raises
    // an error. Spaces around the name are trimmed.
    EXPECT_TRUE(C.SetCodecOption(" g ", "100"));
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->gop_size, 100);
    EXPECT_FALSE(C.SetCodecOption("g", "abc"));
    EXPECT_TRUE(Logged(llError, "Invalid value \"abc\" for option \"g\""));
    EXPECT_FALSE(C.SetCodecOption("nosuchoption", "1"));
    EXPECT_FALSE(C.SetCodecOption("g", " "));

    // The remembered options are filtered by media type and flags: g is found for video and not
    // for audio. The value is still "100", so the refused attempts above did not replace it.
    TDictionaryPtr video = C.RememberedOptions(AVMEDIA_TYPE_VIDEO, AV_OPT_FLAG_VIDEO_PARAM |
                                                                       AV_OPT_FLAG_ENCODING_PARAM);
    ASSERT_NE(FF.av_dict_get(video.get(), "g", nullptr, 0), nullptr);
    EXPECT_STREQ(FF.av_dict_get(video.get(), "g", nullptr, 0)->value, "100");
    TDictionaryPtr audio = C.RememberedOptions(AVMEDIA_TYPE_AUDIO, AV_OPT_FLAG_AUDIO_PARAM |
                                                                       AV_OPT_FLAG_ENCODING_PARAM);
    EXPECT_EQ(FF.av_dict_get(audio.get(), "g", nullptr, 0), nullptr);

    // Format and private muxer options.
    EXPECT_TRUE(C.SetCodecOption("packetsize", "2048"));
    EXPECT_EQ(C.Options().avformat_opts->packet_size, 2048u);
    // muxrate belongs to the chosen muxer and not to the general format context, so the format is
    // set first.
    C.ParseOption("f", "dvd");
    EXPECT_TRUE(C.SetCodecOption("muxrate", "10080000"));
    EXPECT_FALSE(C.SetCodecOption("muxrate", "-5"));

    // Scaler flags: the given fallback until they are set.
    EXPECT_EQ(C.Options().ScalerFlags(SWS_BICUBIC), unsigned(SWS_BICUBIC));
    EXPECT_TRUE(C.SetCodecOption("sws_flags", "bilinear"));
    EXPECT_EQ(C.Options().ScalerFlags(SWS_BICUBIC), unsigned(SWS_BILINEAR));
    EXPECT_FALSE(C.SetCodecOption("sws_flags", "nosuchflag"));

    // This changes the level of the global logger, not of one converter.
    C.ParseOption("debug", "mb_type");
    EXPECT_EQ(GlobalLogger().LogLevel(), llDebug);
}

} // namespace
} // namespace lumavid::test

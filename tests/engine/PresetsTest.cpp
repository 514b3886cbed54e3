/*
 * Checks presets from the option that names them to the settings an encoder really uses. Each
 * built-in preset is parsed into the converter, a real libx264 encoder is opened with the
 * remembered options, and the settings it reports in its output are compared with a table. Other
 * tests cover the translation of older options, the lookup of preset names and the reading of
 * preset files. The libx264 encoder must be available.
 */
#include "engine/options/Presets.h"

#include "ConverterTestFixture.h"
#include "engine/options/LegacyOptions.h"
#include "support/MediaFixtures.h"

#include <fstream>
#include <map>
#include <sstream>

namespace lumavid::test {
namespace {

using Presets = ConverterTest;

// Opens a libx264 encoder with the remembered video options of the converter, encodes a few frames
// and returns the settings the encoder reports in its first packet ("cabac=1 ref=3 ..."), as a map.
std::map<std::string, std::string> X264Settings(const TCustomFFmpeg& converter) {
    const AVCodec* codec = FF.avcodec_find_encoder_by_name("libx264");
    TCodecContextPtr enc(FF.avcodec_alloc_context3(codec));
    // The options must be in place before the encoder is opened, since that is when it reads them.
    // The picture fields are set afterwards, so a preset cannot change them.
    converter.ApplyRememberedOptions(enc.get(), AVMEDIA_TYPE_VIDEO,
                                     AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    enc->width = 64;
    enc->height = 64;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = {1, 25};
    // One thread keeps the reported settings independent of the number of cores.
    enc->thread_count = 1;
    EXPECT_EQ(FF.avcodec_open2(enc.get(), codec, nullptr), 0);
    TFramePtr frame(FF.av_frame_alloc());
    frame->width = 64;
    frame->height = 64;
    frame->format = AV_PIX_FMT_YUV420P;
    FF.av_frame_get_buffer(frame.get(), 0);
    TPacketPtr packet(FF.av_packet_alloc());
    std::string text;
    // The encoder may hold frames back for lookahead and B-frames, so the first packet can come
    // late. Rounds 0 to 49 send pictures, and the later ones send null to flush what is held. The
    // loop ends as soon as the settings are found.
    for (int i = 0; i < 60 && text.empty(); ++i) {
        // The encoder may still refer to the buffers of the last round, so they must be made
        // writable before they are filled again.
        FF.av_frame_make_writable(frame.get());
        // In this pixel format the chroma planes have half the luma height, 32 rows against 64.
        // The fill value stays within a byte: at most 59 * 3 + 2 = 179.
        for (int p = 0; p < 3; ++p)
            std::fill_n(frame->data[p], frame->linesize[p] * (p ? 32 : 64), uint8_t(i * 3 + p));
        frame->pts = i;
        FF.avcodec_send_frame(enc.get(), i < 50 ? frame.get() : nullptr);
        while (FF.avcodec_receive_packet(enc.get(), packet.get()) == 0) {
            const std::string bytes(reinterpret_cast<char*>(packet->data), packet->size);
            // The settings follow the 9 characters of the marker and end at a zero byte. With the
            // marker at 100 and the zero at 400, the text starts at 109 and is 400 - 100 - 9 = 291
            // characters long.
            const size_t at = bytes.find("options: ");
            if (at != std::string::npos && text.empty())
                text = bytes.substr(at + 9, bytes.find('\0', at) - at - 9);
            FF.av_packet_unref(packet.get());
        }
    }
    std::map<std::string, std::string> settings;
    // Splits at spaces: in "cabac=1 ref=3" the first item ends at 7 and the next starts at 8.
    // After the last item pos lies beyond the text, which ends the loop. Items without an equals
    // sign are dropped.
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        const size_t eq = item.find('=');
        if (eq != std::string::npos) settings[item.substr(0, eq)] = item.substr(eq + 1);
        pos = end + 1;
    }
    return settings;
}

// The settings each built-in preset must give the encoder: what its own lines ask for.
const std::map<std::string, std::string> ExpectedX264Settings{
    {"libx264-baseline", "cabac=0 bframes=0 8x8dct=0 weightp=0 mbtree=1"},
    {"libx264-default",
     "cabac=1 analyse=0x3:0x113 me=hex subme=7 me_range=16 keyint=250 keyint_min=25 scenecut=40 "
     "ip_ratio=1.41 b_adapt=1 qcomp=0.60 qpmin=10 qpmax=51 qpstep=4 bframes=3 ref=3 direct=1 "
     "trellis=1 weightb=1 mixed_ref=1 8x8dct=1 fast_pskip=1 mbtree=1 weightp=2 chroma_me=1 "
     "deblock=1:0:0"},
    {"libx264-fastfirstpass",
     "cabac=1 analyse=0x1:0 me=dia subme=2 ref=1 direct=3 trellis=0 b_pyramid=0 weightb=0 "
     "mixed_ref=0 8x8dct=0 fast_pskip=1 weightp=2"},
    {"libx264-hq", "me=umh subme=8 b_adapt=2 ref=4 direct=3 trellis=1 analyse=0x3:0x113"},
    {"libx264-ipod320", "cabac=0 bframes=0 8x8dct=0 vbv_maxrate=768 vbv_bufsize=3000 weightp=0"},
    {"libx264-ipod640", "cabac=0 bframes=0 ref=1 vbv_maxrate=10000 vbv_bufsize=10000 weightp=0"},
    {"libx264-lossless_fast", "cabac=0 analyse=0x1:0x11 me=hex subme=3 rc=cqp qp=0 weightp=0"},
    {"libx264-lossless_max",
     "cabac=1 analyse=0x3:0x33 me=esa subme=8 ref=16 rc=cqp qp=0 weightp=2 8x8dct=1"},
    {"libx264-lossless_medium", "analyse=0x3:0x31 subme=5 qp=0"},
    {"libx264-lossless_slow", "analyse=0x3:0x33 me=umh subme=6 ref=2 qp=0"},
    {"libx264-lossless_slower", "me=umh subme=8 ref=4 qp=0"},
    {"libx264-lossless_ultrafast", "cabac=0 analyse=0x1:0 me=dia subme=0 qp=0"},
    {"libx264-main", "8x8dct=0 mbtree=1"},
    {"libx264-max", "me=tesa me_range=24 subme=10 trellis=2 b_adapt=2 ref=16 direct=3 fast_pskip=0 "
                    "analyse=0x3:0x133"},
    {"libx264-normal", "subme=6 ref=2 direct=3 trellis=0 me=hex"},
    {"libx264-slowfirstpass", "subme=6 ref=1 b_adapt=2 trellis=0"},
};

TEST_F(Presets, EveryBuiltInPresetGivesTheEncoderItsSettings) {
    ASSERT_EQ(BuiltinPresets().size(), 16u);
    for (const TBuiltinPreset& preset : BuiltinPresets()) {
        SCOPED_TRACE(preset.name);
        // Settings of the previous preset would otherwise mix with those of this one.
        C.ResetOptionState();
        C.ParseOption("vcodec", "libx264");
        ASSERT_EQ(ErrorOf([&] { C.ParseOption("vpre", preset.name); }), "");
        const std::map<std::string, std::string> actual = X264Settings(C);
        // The comparison goes one way: settings the encoder reports but the table does not list
        // are not checked. A preset that has no table entry makes at() throw.
        std::istringstream expected(ExpectedX264Settings.at(preset.name));
        for (std::string item; expected >> item;) {
            const size_t eq = item.find('=');
            auto it = actual.find(item.substr(0, eq));
            ASSERT_NE(it, actual.end()) << item;
            EXPECT_EQ(it->second, item.substr(eq + 1)) << item;
        }
    }
}

TEST_F(Presets, OlderOptionsTranslateToCurrentOnes) {
    struct Case {
        const char* name;
        const char* value;
        std::vector<TOptionSetting> settings;
    };
    // In the first row each flag becomes an option of its own, with minus giving 0 and plus giving
    // 1. In the second, fast stays in flags2, while brdo has no successor and comes back with an
    // empty name and its text as the value. The partition names lose their "part" prefix, and
    // removing them all gives "none".
    const Case cases[] = {
        {"flags2", "-wpred-dct8x8+mbtree", {{"weightb", "0"}, {"8x8dct", "0"}, {"mbtree", "1"}}},
        {"flags2",
         "-bpyramid+fast+brdo",
         {{"flags2", "+fast"}, {"b-pyramid", "none"}, {"", "flags2=+brdo"}}},
        {"partitions",
         "+parti8x8+parti4x4+partp8x8+partb8x8",
         {{"partitions", "i8x8,i4x4,p8x8,b8x8"}}},
        {"partitions", "-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8", {{"partitions", "none"}}},
        {"flags", "+loop+scan_offset", {{"flags", "+loop"}, {"scan_offset", "1"}}},
        {"cqp", "0", {{"qp", "0"}}},
        {"directpred", "3", {{"direct-pred", "3"}}},
    };
    for (const Case& c : cases) {
        std::vector<TOptionSetting> settings;
        EXPECT_TRUE(TranslateLegacyOption(c.name, c.value, settings)) << c.name << c.value;
        EXPECT_EQ(settings, c.settings) << c.name << "=" << c.value;
    }
    std::vector<TOptionSetting> settings;
    // False means there is nothing to translate and the option can be used as it is.
    for (auto [name, value] : {std::pair{"flags", "+loop"}, {"partitions", "all"}, {"g", "12"}})
        EXPECT_FALSE(TranslateLegacyOption(name, value, settings)) << name;

    // An option without a successor still counts as accepted; it is skipped with an info line.
    EXPECT_TRUE(C.SetCodecOption("flags2", "+brdo"));
    EXPECT_TRUE(Logged(llInfo, "Option flags2=+brdo has no successor in the installed "
                               "libraries; skipped"));
}

TEST_F(Presets, NamesAreCompletedWithTheCodecName) {
    C.ParseOption("vcodec", "libx264");
    // The short name is completed to libx264-hq whatever its case. The values 8 and 4 are the
    // subme and ref of that preset.
    C.ParseOption("vpre", "HQ");
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->me_subpel_quality, 8);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->refs, 4);

    C.ResetOptionState();
    // The reset has also cleared vcodec, so there is no codec name to complete "hq" with.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("vpre", "hq"); }), "Preset \"hq\" not found");
    // "fpre" names a file, never a built-in preset.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("fpre", "libx264-hq"); }),
              "Preset \"libx264-hq\" not found");
    // An empty preset name is accepted without an error.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("vpre", ""); }), "");
}

TEST_F(Presets, PresetFiles) {
    TTempFolder folder;
    // Binary mode keeps the line endings exactly as written. The temporary stream closes at the
    // end of its statement, so the file is complete before the path is returned.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder.File(name), std::ios::binary) << text;
        return folder.File(name);
    };
    // This text mixes line endings, including a lone carriage return, with an empty line, spaces
    // around name and value, and an upper-case name; all of it must be accepted.
    const std::string good = write("good.ffpreset", "\r\n  g = 120 \r\n\r\nVCODEC=mpeg4\rbf=2\n");
    C.ParseOption("fpre", good);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->gop_size, 120);
    EXPECT_EQ(CodecOpts(AVMEDIA_TYPE_VIDEO)->max_b_frames, 2);
    EXPECT_EQ(S().Fvideo_codec_name, "mpeg4");

    struct Case {
        const char* text;
        std::string message; // after the file name
    };
    // A missing equals sign or an empty value is a syntax error. The last two rows are well formed
    // and fail when the option is applied, so their message also shows how the line was split.
    const Case cases[] = {
        {"g=12\nno equals sign\n", ": Invalid syntax: \"no equals sign\""},
        {"g=\n", ": Invalid syntax: \"g=\""},
        {"g=abc\n", ": Invalid option or argument: \"g=abc\", parsed as \"g\" = \"abc\""},
        {"nosuch=1\n", ": Invalid option or argument: \"nosuch=1\", parsed as \"nosuch\" = \"1\""},
    };
    for (const Case& c : cases) {
        // Opening the file for writing truncates it, so each row replaces the text of the one
        // before.
        const std::string file = write("bad.ffpreset", c.text);
        EXPECT_EQ(ErrorOf([&] { C.ParseOption("vpre", file); }), file + c.message) << c.text;
    }
    // The path exists but is a folder, which counts as not found.
    EXPECT_EQ(ErrorOf([&] { C.ParseOption("apre", folder.Path().string()); }),
              "Preset \"" + folder.Path().string() + "\" not found");
}

} // namespace
} // namespace lumavid::test

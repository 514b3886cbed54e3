// The shipped catalogue: its readable source enciphers, loads back, follows the profile grammar,
// and every item names an output format and encoders that the installed libraries provide.

#include "core/profiles/EncoderTables.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileOptions.h"
#include "core/profiles/ProfileValues.h"
#include "engine/options/CodecNames.h"
#include "engine/runtime/AVResources.h"
#include "engine/runtime/FFmpegLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

const std::string SourceFile = LUMAVID_SOURCE_DIR "/data/profiles/Lumavid.ini";
const std::string BuiltFile = LUMAVID_PROGRAM_DIR "/Lumavid.qrv";

int FormatPictureCount() {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(LUMAVID_SOURCE_DIR "/src/app/formats"))
        count += entry.is_regular_file();
    return count;
}

class ShippedCatalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string folder = (fs::temp_directory_path() / "lumavid-shipped-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        EncodeCatalogueFile(SourceFile, folder + "/Lumavid.qrv");
        FCatalogue.Load(folder + "/Lumavid.qrv");
        fs::remove_all(folder);
    }

    template <typename Check> static void ForEachItem(Check check) {
        for (int c = 0; c < FCatalogue.CategoryCount(); ++c)
            for (int r = 0; r < FCatalogue.ItemCount(c); ++r)
                check(FCatalogue.Cell(c, r));
    }

    static TProfileCatalogue FCatalogue;
};

TProfileCatalogue ShippedCatalogue::FCatalogue;

TEST_F(ShippedCatalogue, ItemsFollowTheGrammarAndShowKnownPictures) {
    ASSERT_GE(FCatalogue.CategoryCount(), 20);
    const int pictures = FormatPictureCount();
    for (const TProfileListEntry& category : FCatalogue.Categories())
        EXPECT_TRUE(category.ImageIndex >= 0 && category.ImageIndex < pictures) << category;
    ForEachItem([&](const std::string& cell) {
        std::string plain = cell.substr(cell.find("||", cell.find("||") + 2) + 2);
        EXPECT_EQ(CheckProfileString(plain), "") << cell;
        TProfileListEntry item = ProfileItemEntry(cell);
        EXPECT_TRUE(item.ImageIndex >= 0 && item.ImageIndex < pictures) << cell;
    });
}

// Opening an item in the profile editor and confirming it changes nothing the option builder reads.
TEST_F(ShippedCatalogue, TheEditorKeepsEveryItemAsItIs) {
    ForEachItem([](const std::string& cell) {
        const TProfileEditValues values = ReadProfileValues(cell, false);
        EXPECT_EQ(CheckProfileValues(values), TProfileValueFault::None) << cell;
        EXPECT_EQ(ParseProfileOptions(WriteProfileValues(cell, values)), ParseProfileOptions(cell))
            << cell;
    });
}

TEST_F(ShippedCatalogue, BuiltCatalogueMatchesItsSource) {
    if (!fs::exists(BuiltFile))
        GTEST_SKIP() << BuiltFile << " is made by the profile_catalogue target";
    TProfileCatalogue built;
    built.Load(BuiltFile);
    ASSERT_EQ(built.Categories(), FCatalogue.Categories());
    for (int c = 0; c < built.CategoryCount(); ++c)
        for (int r = 0; r < built.ItemCount(c); ++r)
            EXPECT_EQ(built.Cell(c, r), FCatalogue.Cell(c, r));
}

// An item as the engine would meet it: the option builder's profile rules applied, the output
// format and the encoders resolved (older encoder names through their successors, an empty name
// as the format's default encoder).
struct TResolvedItem {
    TOutputOptions Options;
    const AVOutputFormat* Format = nullptr;
    const AVCodec* Video = nullptr;
    const AVCodec* Audio = nullptr;
};

TResolvedItem Resolve(const std::string& cell) {
    TResolvedItem item;
    TOutputOptions& r = item.Options;
    TOutputProfileOptions profile = ParseProfileOptions(cell);
    ResetOutputOptions(r);
    ApplyProfileValues(profile, r);
    ApplyProfileEncoders(profile, r);
    std::string ending =
        DiscEnding(ApplyOutputEnding(InitialOutputEnding(profile), ntPAL, prPerFile, r), ntPAL);
    item.Format = r.FileFormat.empty()
                      ? FF.av_guess_format(nullptr, ("out" + ending).c_str(), nullptr)
                      : FF.av_guess_format(r.FileFormat.c_str(), nullptr, nullptr);
    if (!item.Format) return item;
    auto encoder = [](const std::string& name, AVCodecID formatDefault) {
        return name.empty() ? FF.avcodec_find_encoder(formatDefault)
                            : ResolveCodecName(name, true).codec;
    };
    if (!r.DisableVideo) item.Video = encoder(r.VideoCodec, item.Format->video_codec);
    item.Audio = encoder(r.AudioCodec, item.Format->audio_codec);
    return item;
}

// Opens an encoder with an item's own values (a size is width, one separator, height); an
// "Original" size or rate stands for 720x576 at 25 frames per second. Returns the library's error
// text, empty on success.
std::string OpenEncoder(const AVCodec* codec, const TOutputOptions& r) {
    TCodecContextPtr context(FF.avcodec_alloc_context3(codec));
    if (codec->type == AVMEDIA_TYPE_VIDEO) {
        int width = 720, height = 576;
        if (!r.FrameSize.empty() &&
            std::sscanf(r.FrameSize.c_str(), "%d%*c%d", &width, &height) != 2)
            return "frame size " + r.FrameSize;
        AVRational rate{25, 1};
        if (!r.FrameRate.empty() && FF.av_parse_video_rate(&rate, r.FrameRate.c_str()) < 0)
            return "frame rate " + r.FrameRate;
        // Like the converter, an encoder with a fixed set of rates takes the nearest one.
        for (const AVRational* q = codec->supported_framerates; q && q->num; ++q)
            if (std::abs(av_q2d(*q) - av_q2d(rate)) < 0.01) rate = *q;
        context->width = width;
        context->height = height;
        context->time_base = {rate.den, rate.num};
        context->framerate = rate;
        context->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        context->bit_rate = std::max(r.VideoBitrate, 0);
    } else {
        context->sample_rate = r.AudioSampleRate > 0 ? r.AudioSampleRate : 44100;
        FF.av_channel_layout_default(&context->ch_layout,
                                     r.AudioChannels > 0 ? r.AudioChannels : 2);
        context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        context->time_base = {1, context->sample_rate};
        context->bit_rate = std::max(r.AudioBitrate, 0);
    }
    int error = FF.avcodec_open2(context.get(), codec, nullptr);
    return error < 0 ? "error " + std::to_string(error) : "";
}

TEST_F(ShippedCatalogue, EveryItemNamesAnInstalledFormatAndEncoders) {
    ASSERT_TRUE(GlobalLoader().Load(ProbeLibraries)) << GlobalLoader().LastErrMsg();
    ForEachItem([](const std::string& cell) {
        TResolvedItem item = Resolve(cell);
        ASSERT_NE(item.Format, nullptr) << cell;
        if (!item.Options.DisableVideo) {
            EXPECT_NE(item.Video, nullptr)
                << "video \"" << item.Options.VideoCodec << "\" of " << cell;
        }
        EXPECT_NE(item.Audio, nullptr) << "audio \"" << item.Options.AudioCodec << "\" of " << cell;
    });
}

// The values an item carries (size, rate, bit rates, sample rate, channels) suit its encoders.
TEST_F(ShippedCatalogue, EveryItemsEncodersOpenWithItsValues) {
    ASSERT_TRUE(GlobalLoader().Load(ProbeLibraries)) << GlobalLoader().LastErrMsg();
    ForEachItem([](const std::string& cell) {
        TResolvedItem item = Resolve(cell);
        for (const AVCodec* codec : {item.Video, item.Audio})
            if (codec) {
                EXPECT_EQ(OpenEncoder(codec, item.Options), "") << codec->name << " of " << cell;
            }
    });
}

} // namespace
} // namespace lumavid

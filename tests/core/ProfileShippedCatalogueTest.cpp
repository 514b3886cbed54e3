// The shipped catalogue: its readable source enciphers, loads back, follows the profile grammar,
// and every item names an output format and encoders that the installed libraries provide.

#include "core/EncoderTables.h"
#include "core/ProfileCatalogue.h"
#include "core/ProfileOptions.h"
#include "engine/CodecNames.h"
#include "engine/FFmpegLoader.h"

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

// Applies the option builder's profile rules to every item and resolves the output format and the
// encoders as the engine does (older encoder names through their successors).
TEST_F(ShippedCatalogue, EveryItemNamesAnInstalledFormatAndEncoders) {
    ASSERT_TRUE(GlobalLoader().Load(ProbeLibraries)) << GlobalLoader().LastErrMsg();
    ForEachItem([](const std::string& cell) {
        TOutputProfileOptions profile = ParseProfileOptions(cell);
        TOutputOptions r;
        ResetOutputOptions(r);
        ApplyProfileValues(profile, r);
        ApplyProfileEncoders(profile, r);
        std::string ending =
            DiscEnding(ApplyOutputEnding(InitialOutputEnding(profile), ntPAL, prPerFile, r), ntPAL);

        const AVOutputFormat* format =
            r.FileFormat.empty() ? FF.av_guess_format(nullptr, ("out" + ending).c_str(), nullptr)
                                 : FF.av_guess_format(r.FileFormat.c_str(), nullptr, nullptr);
        ASSERT_NE(format, nullptr) << cell;
        auto encoderExists = [&](const std::string& name, AVCodecID formatDefault) {
            return name.empty() ? FF.avcodec_find_encoder(formatDefault) != nullptr
                                : ResolveCodecName(name, true).codec != nullptr;
        };
        if (!r.DisableVideo)
            EXPECT_TRUE(encoderExists(r.VideoCodec, format->video_codec))
                << "video \"" << r.VideoCodec << "\" of " << cell;
        EXPECT_TRUE(encoderExists(r.AudioCodec, format->audio_codec))
            << "audio \"" << r.AudioCodec << "\" of " << cell;
    });
}

} // namespace
} // namespace lumavid

// Which inputs the player opens from their header alone, without the stream information read.

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/AVResources.h"
#include "preview/pipeline/HeaderFacts.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

struct THeaderCase {
    const char* Name;
    test::TMediaSpec Spec;
    bool Described;
};

TEST(HeaderFacts, ContainersWithFullHeadersSkipTheStreamInformationRead) {
    test::TMediaSpec phone;
    phone.Width = 322;
    phone.Height = 242;
    phone.FrameRate = {90000, 2999};
    phone.VideoCodec = "libx264";
    test::TMediaSpec videoOnly = phone;
    videoOnly.Audio = false;
    test::TMediaSpec audioOnly;
    audioOnly.Video = false;
    const THeaderCase cases[] = {
        {"phone.mp4", phone, true},
        {"phone.mkv", phone, true},
        {"silent.mp4", videoOnly, true},
        {"broadcast.ts", phone, false}, // streams may come after the header
        {"tune.mp3", audioOnly, false}, // the duration is estimated by the read
    };
    test::TTempFolder folder;
    for (const THeaderCase& c : cases) {
        const std::string path = folder.File(c.Name);
        test::MakeMediaFile(path, c.Spec);
        AVFormatContext* raw = nullptr;
        ASSERT_GE(FF.avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0) << c.Name;
        TInputFormatContextPtr input(raw);
        EXPECT_EQ(HeaderDescribesStreams(*input), c.Described) << c.Name;
    }
}

} // namespace
} // namespace lumavid

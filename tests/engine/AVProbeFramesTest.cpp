// The probe's frame access: seeking, decoding, stepping over key frames and single frames.

#include "engine/picture/Bitmap.h"
#include "engine/probe/AVProbe.h"
#include "engine/runtime/EntryPoints.h"
#include "engine/runtime/FFmpegException.h"
#include "support/MediaFixtures.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace lumavid {
namespace {

using test::MakeMediaFile;
using test::TMediaSpec;

constexpr std::int64_t Frame = 40000; // µs at 25 fps
// The MP4 clip holds 24 frames with a key frame every 12 frames.
constexpr std::int64_t KeyFrames[] = {0, 12 * Frame};

class AVProbeFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Folder = new test::TTempFolder;
        MakeMediaFile(Folder->File("clip.mp4"));
        TMediaSpec avi;
        avi.VideoCodec = "mpeg4";
        MakeMediaFile(Folder->File("clip.avi"), avi);
        MakeMediaFile(Folder->File("tone.wav"));
        test::MakeStillImage(Folder->File("still.jpg"), 64, 48);
    }
    static void TearDownTestSuite() { delete Folder; }
    void SetUp() override { ASSERT_TRUE(Probe.LoadAVLib("")) << Probe.LastErrMsg(); }

    static std::string File(const std::string& name) { return Folder->File(name); }
    std::int64_t PTS() const { return Probe.FrameInfo().PTS; }

    // 100 pictures of H.264 with B-frames after one key frame: more than the probe keeps.
    static std::string LongKeyFrameInterval() {
        const std::string path = File("long-gop.mp4");
        if (std::filesystem::exists(path)) return path;
        TMediaSpec spec;
        spec.VideoCodec = "libx264";
        spec.Audio = false;
        spec.Duration = 4.0;
        spec.KeyFrameInterval = 250;
        spec.MaxBFrames = 2;
        MakeMediaFile(path, spec);
        return path;
    }
    // The held picture: its time and its pixels.
    struct TShown {
        std::int64_t PTS;
        std::vector<std::uint8_t> Pixels;
    };
    TShown Shown() {
        TBitmap bitmap;
        EXPECT_TRUE(Probe.CopyToBitmap(bitmap));
        const TBitmap& picture = bitmap;
        const std::uint8_t* last = picture.Row(picture.Height() - 1) + picture.Width() * 3;
        return TShown{PTS(), std::vector<std::uint8_t>(picture.Row(0), last)};
    }
    // Every picture of the file as a plain forward decode shows it.
    std::vector<TShown> DecodeAll(const std::string& path) {
        EXPECT_TRUE(Probe.LoadFile(path)) << Probe.LastErrMsg();
        std::vector<TShown> all;
        while (Probe.Decode())
            all.push_back(Shown());
        return all;
    }

    static inline test::TTempFolder* Folder = nullptr;
    TAVProbe Probe;
};

TEST_F(AVProbeFrames, DecodesEveryFrameAndStopsAtTheEnd) {
    // The MP4 muxer's edit list ends the clip after 24 frames (the last one has no duration).
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4"))) << Probe.LastErrMsg();
    int frames = 0;
    while (Probe.Decode()) {
        const TFrameInfo& info = Probe.FrameInfo();
        EXPECT_EQ(info.PTS, frames * Frame);
        EXPECT_EQ(info.IsKeyFrame, frames % 12 == 0) << frames;
        EXPECT_EQ(info.PictureType, frames % 12 == 0 ? ptI : ptP) << frames;
        EXPECT_TRUE(info.Ready);
        EXPECT_EQ(info.Width, 160);
        EXPECT_EQ(info.StreamIndex, 0);
        EXPECT_EQ(info.OriginalPTS, frames * 512);
        ++frames;
    }
    EXPECT_EQ(frames, 24);
    EXPECT_TRUE(Probe.Eof());
    EXPECT_EQ(Probe.LastErrMsg(), "stream eof reached.");
    EXPECT_FALSE(Probe.Decode());
}

TEST_F(AVProbeFrames, SeekingBackAfterTheEndDecodesAgain) {
    for (const char* name : {"clip.mp4", "clip.avi"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Probe.LoadFile(File(name))) << Probe.LastErrMsg();
        std::int64_t last = -1;
        while (Probe.Decode()) {
            EXPECT_GT(PTS(), last);
            last = PTS();
        }
        EXPECT_GE(last, 23 * Frame);
        EXPECT_TRUE(Probe.Eof());
        EXPECT_TRUE(Probe.Seek(0)) << Probe.LastErrMsg();
        EXPECT_FALSE(Probe.Eof());
        ASSERT_TRUE(Probe.Decode()) << Probe.LastErrMsg();
        EXPECT_EQ(PTS(), 0);
    }
}

TEST_F(AVProbeFrames, SeekLandsOnKeyFramesAndDropsThePicture) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    ASSERT_TRUE(Probe.Decode());
    EXPECT_TRUE(Probe.Seek(20 * Frame, {sfBackward})) << Probe.LastErrMsg();
    EXPECT_FALSE(Probe.FrameInfo().Ready);
    ASSERT_TRUE(Probe.Decode());
    EXPECT_EQ(PTS(), KeyFrames[1]);
    EXPECT_TRUE(Probe.FrameInfo().IsKeyFrame);

    EXPECT_FALSE(Probe.Seek(10000000));
    EXPECT_EQ(Probe.LastErrMsg(), "could not seek to position 10.000 seconds");
    EXPECT_TRUE(Probe.Seek(-5));
    ASSERT_TRUE(Probe.Decode());
    EXPECT_EQ(PTS(), 0);
}

TEST_F(AVProbeFrames, NextKeyFrameStepsForwardAndStopsAfterTheLast) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    ASSERT_TRUE(Probe.Decode());
    ASSERT_TRUE(Probe.DecodeNextKeyFrame()) << Probe.LastErrMsg();
    EXPECT_EQ(PTS(), KeyFrames[1]);
    EXPECT_TRUE(Probe.FrameInfo().IsKeyFrame);
    EXPECT_FALSE(Probe.DecodeNextKeyFrame());
}

TEST_F(AVProbeFrames, PreviousKeyFrameRightAfterLoadingIsTheLastOne) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    ASSERT_TRUE(Probe.DecodePreviousKeyFrame()) << Probe.LastErrMsg();
    EXPECT_EQ(PTS(), KeyFrames[1]);
    for (std::int64_t key : {KeyFrames[0], KeyFrames[0]}) {
        ASSERT_TRUE(Probe.DecodePreviousKeyFrame()) << Probe.LastErrMsg();
        EXPECT_EQ(PTS(), key);
    }
}

TEST_F(AVProbeFrames, PreviousKeyFrameAfterSeekStartsFromThePictureHeldBefore) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    ASSERT_TRUE(Probe.Seek(15 * Frame, {sfBackward}));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Probe.Decode());
    EXPECT_EQ(PTS(), 15 * Frame);
    ASSERT_TRUE(Probe.Seek(22 * Frame, {sfBackward}));
    ASSERT_TRUE(Probe.DecodePreviousKeyFrame()) << Probe.LastErrMsg();
    EXPECT_EQ(PTS(), KeyFrames[1]);
}

TEST_F(AVProbeFrames, PreviousFrameStepsBackOneFrame) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    ASSERT_TRUE(Probe.Seek(12 * Frame, {sfBackward}));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Probe.Decode());
    const std::int64_t expected[] = {13 * Frame, 12 * Frame, 11 * Frame, 10 * Frame};
    for (std::int64_t pts : expected) {
        ASSERT_TRUE(Probe.DecodePreviousFrame()) << Probe.LastErrMsg();
        EXPECT_EQ(PTS(), pts);
    }
    // At the first frame there is nothing before it: the first frame again.
    ASSERT_TRUE(Probe.Seek(0));
    ASSERT_TRUE(Probe.Decode());
    ASSERT_TRUE(Probe.DecodePreviousFrame());
    EXPECT_EQ(PTS(), 0);
}

// Steps back over a long key-frame interval come from the pictures decoded on the way, also past
// the number of pictures kept, and steps forward again continue from there: every picture is the
// one a plain forward decode showed at that place.
TEST_F(AVProbeFrames, StepsBackAndForthOverALongKeyFrameIntervalShowTheDecodedPictures) {
    ASSERT_TRUE(Probe.LoadFile(LongKeyFrameInterval())) << Probe.LastErrMsg();
    std::vector<TShown> forward;
    for (int i = 0; i < 90; ++i) {
        ASSERT_TRUE(Probe.Decode()) << i;
        forward.push_back(Shown());
    }
    for (int i = 88; i >= 10; --i) {
        ASSERT_TRUE(Probe.DecodePreviousFrame()) << i << ": " << Probe.LastErrMsg();
        const TShown now = Shown();
        ASSERT_EQ(now.PTS, forward[std::size_t(i)].PTS) << i;
        ASSERT_TRUE(now.Pixels == forward[std::size_t(i)].Pixels) << i;
    }
    for (int i = 11; i < 90; ++i) {
        ASSERT_TRUE(Probe.Decode()) << i;
        const TShown now = Shown();
        ASSERT_EQ(now.PTS, forward[std::size_t(i)].PTS) << i;
        ASSERT_TRUE(now.Pixels == forward[std::size_t(i)].Pixels) << i;
    }
}

// Jumps to a place show the picture a plain forward decode shows there, however they get it:
// from the pictures kept behind the held one, by decoding on to a place ahead in the same
// key-frame interval, or by a seek (also back from the end of the stream); on the way the
// B-frames long before the place are skipped.
TEST_F(AVProbeFrames, JumpsShowThePictureOfThePlaceWhereverItComesFrom) {
    const std::vector<TShown> all = DecodeAll(LongKeyFrameInterval());
    ASSERT_GE(all.size(), 99u);
    ASSERT_TRUE(Probe.Eof());
    // Places by picture number; beyond the end the last picture is shown.
    const struct {
        int Place;
        const char* How;
    } jumps[] = {
        {50, "kept, after decoding to the end"},
        {20, "seek: before the pictures kept"},
        {70, "decoded on"},
        {60, "kept"},
        {5, "seek"},
        {6, "decoded on, the next picture"},
        {95, "decoded on"},
        {250, "decoded on to the end"},
        {97, "kept"},
        {0, "the first picture"},
        {64, "decoded on, skipping what the pictures up to it do not need"},
        {2, "seek: those skipped are not kept"},
        {1, "kept"},
    };
    for (const auto& jump : jumps) {
        SCOPED_TRACE(jump.How);
        // Slightly off the picture's time: the nearest picture is shown.
        ASSERT_TRUE(Probe.DecodeAt(jump.Place * Frame + Frame / 3)) << jump.Place;
        const std::size_t place = std::min(std::size_t(jump.Place), all.size() - 1);
        const auto expect = [&](std::size_t index) {
            const TShown now = Shown();
            ASSERT_EQ(now.PTS, all[index].PTS) << jump.Place;
            ASSERT_TRUE(now.Pixels == all[index].Pixels) << jump.Place;
        };
        expect(place);
        if (place == 0) continue;
        // The steps from there go on from the picture shown.
        ASSERT_TRUE(Probe.DecodePreviousFrame()) << jump.Place;
        expect(place - 1);
        ASSERT_TRUE(Probe.Decode()) << jump.Place;
        expect(place);
    }
}

TEST_F(AVProbeFrames, StillImageDecodesOnceAndRefusesToSeek) {
    ASSERT_TRUE(Probe.LoadFile(File("still.jpg"))) << Probe.LastErrMsg();
    ASSERT_TRUE(Probe.Decode()) << Probe.LastErrMsg();
    const TFrameInfo first = Probe.FrameInfo();
    EXPECT_EQ(first.Width, 64);
    ASSERT_TRUE(Probe.Decode());
    EXPECT_EQ(Probe.FrameInfo().Buffer, first.Buffer);
    EXPECT_EQ(Probe.FrameInfo().PTS, first.PTS);
    EXPECT_FALSE(Probe.Eof()) << "nothing was read";

    EXPECT_FALSE(Probe.Seek(0));
    EXPECT_EQ(Probe.LastErrMsg(), "\"image2\" format cannot to be seeked.");
    EXPECT_TRUE(Probe.FrameInfo().Ready);
    TBitmap bitmap;
    EXPECT_TRUE(Probe.CopyToBitmap(bitmap));
    EXPECT_EQ(bitmap.Width(), 64);
    EXPECT_EQ(bitmap.Height(), 48);
}

TEST_F(AVProbeFrames, DecodeNeedsAVideoStream) {
    ASSERT_TRUE(Probe.LoadFile(File("tone.wav")));
    EXPECT_FALSE(Probe.Decode());
    EXPECT_EQ(Probe.LastErrMsg(), "no video stream.");
    EXPECT_FALSE(Probe.DecodePreviousKeyFrame());
}

TEST_F(AVProbeFrames, CopyToBitmapNeedsADecodedPicture) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    TBitmap bitmap(8, 8);
    EXPECT_FALSE(Probe.CopyToBitmap(bitmap));
    EXPECT_EQ(Probe.LastErrMsg(), "picture not ready, please decode first");
    EXPECT_EQ(bitmap.Width(), 8) << "left as it was";

    ASSERT_TRUE(Probe.Decode());
    ASSERT_TRUE(Probe.CopyToBitmap(bitmap));
    ASSERT_EQ(bitmap.Width(), 160);
    ASSERT_EQ(bitmap.Height(), 120);
    // The test picture is a gradient with a white square: not a black picture.
    int bright = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            bright += ColorGreen(bitmap.Pixel(x, y)) > 200;
    EXPECT_GT(bright, 0);
}

TEST_F(AVProbeFrames, TruncatedFilesStepToTheirEndCleanly) {
    for (const char* name : {"cut.avi", "cut.mpg", "cut.mkv"}) {
        SCOPED_TRACE(name);
        TMediaSpec spec;
        spec.VideoCodec = std::string(name) == "cut.mpg" ? "mpeg2video" : "mpeg4";
        spec.TruncateTo = 12000;
        MakeMediaFile(File(name), spec);
        if (!Probe.LoadFile(File(name))) {
            EXPECT_NE(Probe.LastErrMsg(), "");
            continue;
        }
        int frames = 0;
        while (Probe.Decode() && frames < 100)
            ++frames;
        EXPECT_LT(frames, 25);
        EXPECT_TRUE(Probe.Eof());
        if (frames > 0) {
            EXPECT_TRUE(Probe.DecodePreviousKeyFrame()) << Probe.LastErrMsg();
        }
        Probe.Seek(100000000);
        while (Probe.Decode() && frames < 200)
            ++frames;
        EXPECT_LT(frames, 50);
    }
}

} // namespace
} // namespace lumavid

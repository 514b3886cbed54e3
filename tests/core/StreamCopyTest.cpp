// The choice between copying a stream and encoding it, from the input's facts, the job's output
// and what the user set.

#include "core/jobs/StreamCopy.h"

#include <gmock/gmock.h>

#include <functional>

namespace lumavid {
namespace {

using ::testing::HasSubstr;

// H.264/AAC 1280x720 at 25 fps with a key frame every second, into an item it fits.
TStreamCopyInput Fitting() {
    // This is the baseline for the table below: both streams are copied as it stands, so a refusal
    // there comes from the row's own change.
    TStreamCopyInput in;
    TVideoStreamFacts video;
    video.Codec = "h264";
    video.Width = 1280;
    video.Height = 720;
    video.FrameRate = {25, 1};
    // Times are in microseconds: 40000 is one frame at 25 fps. A trim 10000 before the key frame
    // at 2'000'000 is accepted, while one 10000 after the key frame at 1'000'000 is not.
    video.FrameDuration = 40000;
    video.PixelFormat = "yuv420p";
    video.Profile = "High";
    video.Level = 31;
    video.BitRate = 2'000'000;
    video.KeyFrames = {0, 1'000'000, 2'000'000};
    in.Video = video;
    TAudioStreamFacts audio;
    audio.Codec = "aac";
    audio.SampleRate = 48000;
    audio.Channels = 2;
    audio.BitRate = 128'000;
    // Audio has no key frame list. This flag alone lets it be cut at the trim start; with it off,
    // a trim at 1'000'000 makes the audio be encoded while the video is still copied.
    audio.EveryPacketKey = true;
    in.Audio = audio;
    // Used in place of the video bit rate when that is 0. 2'150'000 is within the target's
    // 2'500'000, so the video is copied; 3'000'000 is above it and the video is encoded.
    in.FileBitRate = 2'150'000;
    // Zero width and height, an empty frame rate, no profiles and level -1 set no condition, so
    // the input passes whatever it has there. The pixel formats and the bit rate do limit it.
    in.VideoTarget = {true, "h264", true, 0, 0, {}, {"yuv420p", "yuv444p"}, {}, -1, 2'500'000};
    in.AudioTarget = {true, "aac", true, 48000, 2, 160'000};
    return in;
}

// One row of the table: a change to the fitting input and the result expected from it. At most one
// stream per row may be encoded, because only one reason is compared.
struct TCase {
    const char* Name;
    std::function<void(TStreamCopyInput&)> Change;
    bool VideoCopied, AudioCopied;
    const char* Reason; // of the stream encoded, when one is
};

TEST(StreamCopyTest, EachStreamIsCopiedOnlyWhenItFitsAndNothingChangesIt) {
    using In = TStreamCopyInput;
    // Neighbouring rows test both sides of a limit. Frame rates are compared by value, so 50/2
    // equals 25/1. Level 31 passes a maximum of 31 but not 30. An empty key frame list refuses a
    // trimmed video, since no frame is known to start at the cut. A crop affects the video alone
    // and a volume change the audio alone, while two changes to one stream are joined with "and"
    // in its reason.
    const TCase cases[] = {
        {"fits", [](In&) {}, true, true, ""},
        {"other video codec", [](In& in) { in.Video->Codec = "mpeg4"; }, false, true,
         "codec mpeg4 is not the item's h264"},
        {"container cannot hold it", [](In& in) { in.VideoTarget.ContainerTakes = false; }, false,
         true, "the output container cannot hold h264"},
        {"encoder not installed", [](In& in) { in.AudioTarget.Codec.clear(); }, true, false,
         "the item's encoder is not installed"},
        {"item's size", [](In& in) { in.VideoTarget.Width = 640, in.VideoTarget.Height = 480; },
         false, true, "frame size 1280x720 is not the item's 640x480"},
        {"item's size is the input's",
         [](In& in) { in.VideoTarget.Width = 1280, in.VideoTarget.Height = 720; }, true, true, ""},
        {"item's rate", [](In& in) { in.VideoTarget.FrameRate = {30000, 1001}; }, false, true,
         "frame rate 25/1 is not the item's 30000/1001"},
        {"same rate written otherwise", [](In& in) { in.VideoTarget.FrameRate = {50, 2}; }, true,
         true, ""},
        {"pixel format", [](In& in) { in.Video->PixelFormat = "yuv422p10le"; }, false, true,
         "pixel format yuv422p10le"},
        {"device profile", [](In& in) { in.VideoTarget.Profiles = {"Constrained Baseline"}; },
         false, true, "profile High is not one the item allows"},
        {"device level", [](In& in) { in.VideoTarget.MaxLevel = 30; }, false, true,
         "level 31 is above the item's 30"},
        {"level within the device's", [](In& in) { in.VideoTarget.MaxLevel = 31; }, true, true, ""},
        {"video bit rate", [](In& in) { in.Video->BitRate = 4'000'000; }, false, true,
         "bit rate 4000 kbit/s is above the item's 2500 kbit/s"},
        {"unknown rate within the file's", [](In& in) { in.Video->BitRate = 0; }, true, true, ""},
        {"unknown rate, file too fast",
         [](In& in) { in.Video->BitRate = 0, in.FileBitRate = 3'000'000; }, false, true,
         "bit rate 3000 kbit/s"},
        {"sample rate", [](In& in) { in.Audio->SampleRate = 22050; }, true, false,
         "sample rate 22050 Hz is not the item's 48000 Hz"},
        {"channels", [](In& in) { in.Audio->Channels = 1; }, true, false,
         "channel count 1 is not the item's 2"},
        {"audio bit rate", [](In& in) { in.Audio->BitRate = 320'000; }, true, false,
         "bit rate 320 kbit/s"},
        {"crop", [](In& in) { in.Changes.Video = {"crop"}; }, false, true, "crop set"},
        {"volume and loudness",
         [](In& in) { in.Changes.Audio = {"volume", "loudness normalisation"}; }, true, false,
         "volume and loudness normalisation set"},
        {"trim on a key frame", [](In& in) { in.Changes.TrimStart = 1'000'000; }, true, true, ""},
        {"trim just before a key frame", [](In& in) { in.Changes.TrimStart = 1'990'000; }, true,
         true, ""},
        {"trim just after a key frame", [](In& in) { in.Changes.TrimStart = 1'010'000; }, false,
         true, "the trim does not start on a key frame"},
        {"trim between key frames", [](In& in) { in.Changes.TrimStart = 1'500'000; }, false, true,
         "the trim does not start on a key frame"},
        {"trim without an index",
         [](In& in) { in.Video->KeyFrames.clear(), in.Changes.TrimStart = 1'000'000; }, false,
         true, "the trim does not start on a key frame"},
        {"trim of audio with dependent packets",
         [](In& in) { in.Audio->EveryPacketKey = false, in.Changes.TrimStart = 1'000'000; }, true,
         false, "the trim does not start on a key frame"},
        {"trim from the start", [](In& in) { in.Changes.TrimStart = 0; }, true, true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each row, so that no change carries over into the next one.
        TStreamCopyInput in = Fitting();
        c.Change(in);
        const TStreamCopyChoice choice = ChooseStreamCopy(in);
        EXPECT_EQ(choice.Video.Copy, c.VideoCopied);
        EXPECT_EQ(choice.Audio.Copy, c.AudioCopied);
        // Picks the stream whose reason is compared. If a row had both streams encoded, only the
        // video's reason would be looked at.
        const TStreamChoice& encoded = !c.VideoCopied ? choice.Video : choice.Audio;
        // Rows with both streams copied have an empty Reason, and every string contains the empty
        // one. The branch therefore checks directly that no reason was given.
        if (c.VideoCopied && c.AudioCopied)
            EXPECT_TRUE(choice.Video.Reason.empty() && choice.Audio.Reason.empty());
        else
            EXPECT_THAT(encoded.Reason, HasSubstr(c.Reason));
    }
}

TEST(StreamCopyTest, AStreamTheInputLacksOrTheOutputDropsIsNeitherCopiedNorExplained) {
    TStreamCopyInput in = Fitting();
    // Two different causes in one input: the audio is absent from the source, and the video exists
    // but the output does not want it.
    in.Audio.reset();
    in.VideoTarget.Wanted = false;
    // Equality with a default choice covers both streams at once, the copy flags as well as the
    // reasons, so a leftover explanation fails too.
    EXPECT_EQ(ChooseStreamCopy(in), TStreamCopyChoice{});
}

TEST(StreamCopyTest, TheReportNamesTheCopiedStreams) {
    EXPECT_EQ(CopiedStreamsText({{true, ""}, {true, ""}}), "video and audio copied");
    // The video comes first and the audio second. The reason "x" of the encoded stream must not
    // show up in the text.
    EXPECT_EQ(CopiedStreamsText({{true, ""}, {false, "x"}}), "video copied");
    EXPECT_EQ(CopiedStreamsText({{false, "x"}, {true, ""}}), "audio copied");
    // With nothing copied the text is empty, so a caller can test for that.
    EXPECT_EQ(CopiedStreamsText({}), "");
}

} // namespace
} // namespace lumavid

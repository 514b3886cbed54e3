// lumavid-cli convert copies the streams of an input that already fit the item, and encodes those
// that do not or that the job changes.

#include "support/CliTestSupport.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <gmock/gmock.h>

#include <cmath>

namespace lumavid::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kProfile = "MP4/MP4 H.264 Original Size"; // H.264 + AAC 48000 Hz stereo

// H.264/AAC at 1280x720 with a key frame every second, as a camera or a phone writes it.
TMediaSpec CameraClip() {
    TMediaSpec spec;
    spec.VideoCodec = "libx264";
    spec.AudioCodec = "aac";
    spec.Width = 1280;
    spec.Height = 720;
    spec.KeyFrameInterval = 25;
    spec.SampleRate = 48000;
    spec.Duration = 3.0;
    return spec;
}

struct TCopyCase {
    const char* Name;
    TMediaSpec Input;
    std::vector<std::string> Options;
    bool VideoCopied, AudioCopied;
    double Seconds; // of the output
};

std::vector<TCopyCase> CopyCases() {
    TMediaSpec mono = CameraClip();
    mono.SampleRate = 22050;
    mono.Channels = 1;
    TMediaSpec odd = CameraClip();
    odd.Width = 642;
    odd.Height = 362;
    odd.FrameRate = {90000, 2999};
    TMediaSpec transport = CameraClip();
    transport.Container = "mpegts"; // its streams state no bit rate: the file's counts
    transport.Width = 640;
    transport.Height = 360;
    return {
        {"fits", CameraClip(), {}, true, true, 3.0},
        {"odd size and rate", odd, {}, true, true, 3.0},
        {"transport stream", transport, {}, true, true, 3.0},
        {"mono 22050 Hz", mono, {}, true, false, 3.0},
        {"crop", CameraClip(), {"--ext", "croptop=8"}, false, true, 3.0},
        {"volume", CameraClip(), {"--ext", "vol=512"}, true, false, 3.0},
        {"loudness", CameraClip(), {"--loudness", "-16"}, true, false, 3.0},
        {"trim on a key frame", CameraClip(), {"--start", "1", "--end", "2.5"}, true, true, 1.5},
        {"trim off key frames", CameraClip(), {"--start", "1.2", "--end", "2.5"}, false, true, 1.3},
        {"no copy", CameraClip(), {"--no-copy"}, false, false, 3.0},
    };
}

double Seconds(const TMediaFacts& facts) {
    return double(facts.Duration) / AV_TIME_BASE;
}

using StreamCopyCliTest = CliTest;

TEST_F(StreamCopyCliTest, StreamsThatFitAreCopiedAndTheOthersEncoded) {
    const std::string in = Folder("in");
    int number = 0;
    for (const TCopyCase& c : CopyCases()) {
        SCOPED_TRACE(c.Name);
        const std::string out = Folder("out" + std::to_string(++number));
        const bool ts = c.Input.Container == "mpegts";
        const std::string input = in + "/clip" + std::to_string(number) + (ts ? ".ts" : ".mp4");
        MakeMediaFile(input, c.Input);
        std::vector<std::string> args = {"convert", "--profile", kProfile, "--output", out};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        args.push_back(input);
        const TCliResult r = Run(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::string output = out + "/clip" + std::to_string(number) + ".mp4";

        const TMediaFacts facts = ReadMediaFacts(output);
        const TStreamFacts* video = facts.Find(AVMEDIA_TYPE_VIDEO);
        const TStreamFacts* audio = facts.Find(AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(video && audio);
        EXPECT_EQ(video->Codec, "h264");
        EXPECT_EQ(audio->Codec, "aac");
        EXPECT_EQ(audio->SampleRate, 48000);
        EXPECT_EQ(audio->Channels, 2);
        EXPECT_NEAR(Seconds(facts), c.Seconds, 0.1);
        EXPECT_EQ(DecodeErrors(output), 0);

        // A copied stream has the input's packets, of the same sizes when both containers frame
        // H.264 alike (start codes in a transport stream, lengths in MP4); an encoded one does not.
        const std::vector<int> inSizes = PacketSizes(input, AVMEDIA_TYPE_VIDEO);
        const std::vector<int> outSizes = PacketSizes(output, AVMEDIA_TYPE_VIDEO);
        if (ts)
            EXPECT_EQ(outSizes.size(), inSizes.size());
        else
            EXPECT_EQ(outSizes == inSizes, c.VideoCopied && c.Seconds == 3.0);
        if (!c.VideoCopied) EXPECT_THAT(r.Err, Not(HasSubstr("video copied")));
        if (!c.AudioCopied) EXPECT_THAT(r.Err, Not(HasSubstr("audio copied")));
        if (c.VideoCopied && c.AudioCopied)
            EXPECT_THAT(r.Err, HasSubstr("video and audio copied"));
        else if (c.VideoCopied)
            EXPECT_THAT(r.Err, HasSubstr(": finished, video copied"));
        else if (c.AudioCopied)
            EXPECT_THAT(r.Err, HasSubstr(": finished, audio copied"));
    }
}

TEST_F(StreamCopyCliTest, PlanPassesNoCopyOn) {
    const TCliResult r = Run({"plan", "--profile", kProfile, "--no-copy", "clip.mp4"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_THAT(r.Out, HasSubstr(" '--no-copy' '--' "));
}

} // namespace
} // namespace lumavid::test

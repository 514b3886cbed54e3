// Every item of the shipped catalogue converts: the option builder makes the records from a
// generated clip (video with stereo audio; audio only for audio profiles), the converter runs,
// and the output reads back with the container, codecs, picture size, sample rate, channels and
// duration that the item asks for.

#include "core/jobs/OptionBuilder.h"
#include "core/profiles/ProfileCatalogue.h"
#include "core/profiles/ProfileOptions.h"
#include "engine/TranscodeTestDriver.h"
#include "engine/converter/FFmpeg.h"
#include "engine/options/CodecNames.h"
#include "engine/runtime/FFmpegLoader.h"
#include "engine/runtime/FFmpegLogger.h"
#include "integration/ShippedCatalogueFixture.h"
#include "support/MediaFixtures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace lumavid::test {
namespace {

class CatalogueWalk : public TShippedCatalogueTest {
protected:
    static void SetUpTestSuite() {
        Prepare();
        GlobalLogger().SetLogLevel(llQuiet);
        MakeMediaFile(Folder->File("av.mkv"));
        TMediaSpec audio;
        audio.Video = false;
        MakeMediaFile(Folder->File("a.mka"), audio);
    }
};

// The demuxer that reads back what a muxer wrote, where its name differs.
std::string DemuxerOf(const std::string& muxer) {
    static const std::pair<const char*, const char*> aliases[] = {
        {"ipod", "mov"}, {"psp", "mov"},  {"vcd", "mpeg"},         {"svcd", "mpeg"},
        {"dvd", "mpeg"}, {"vob", "mpeg"}, {"adts", "aac"},         {"opus", "ogg"},
        {"oga", "ogg"},  {"mp2", "mp3"},  {"matroska", "matroska"}};
    for (const auto& [from, to] : aliases)
        if (muxer == from) return to;
    return muxer;
}

bool ListContains(const std::string& list, const std::string& name) {
    std::stringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
        if (item == name) return true;
    return false;
}

// The picture size a target gives (PAL, the builder's default norm) when the item sets none.
std::pair<int, int> TargetSize(TOptionTargetType target) {
    switch (target) {
    case ttVCD:
        return {352, 288};
    case ttSVCD:
        return {480, 576};
    case ttDVD:
        return {720, 576};
    default:
        return {160, 120};
    }
}

AVCodecID ExpectedCodec(const std::string& name, const AVOutputFormat* format,
                        const std::string& file, AVMediaType type) {
    if (!name.empty()) {
        const AVCodec* codec = ResolveCodecName(name, true).codec;
        return codec ? codec->id : AV_CODEC_ID_NONE;
    }
    return FF.av_guess_codec(format, nullptr, file.c_str(), nullptr, type);
}

void CheckOutput(const TOutputOptions& r, const std::string& file) {
    const AVOutputFormat* format = r.FileFormat.empty()
                                       ? FF.av_guess_format(nullptr, file.c_str(), nullptr)
                                       : FF.av_guess_format(r.FileFormat.c_str(), nullptr, nullptr);
    ASSERT_NE(format, nullptr);
    const TMediaFacts facts = ReadMediaFacts(file);
    EXPECT_TRUE(ListContains(facts.Format, DemuxerOf(format->name)))
        << facts.Format << " read back for " << format->name;
    // Over the packets (some containers store no duration); an encoder's priming samples before
    // 0 do not count. The clip lasts 1 s: the video within one frame of it, the audio within 50 ms
    // (plus one packet: an encoder that cannot mark its priming in the container, such as MP3,
    // leaves it in the stream), and the two start and end together within 50 ms, or within one
    // video frame or audio packet where those last longer (15 fps, AC-3).
    const std::vector<TStreamSpan> spans = ReadStreamSpans(file);
    const TStreamSpan* audioSpan = FindSpan(spans, AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audioSpan, nullptr);
    ASSERT_GT(audioSpan->Packets, 0);
    const double slack = 0.002; // millisecond time bases round each end
    const double audioStart = std::max(audioSpan->Start, 0.0);
    const double audioPacket = (audioSpan->End - audioStart) / audioSpan->Packets;
    EXPECT_NEAR(audioSpan->End - audioStart, 1.0, 0.05 + audioPacket + slack) << "audio";
    if (FindSpan(spans, AVMEDIA_TYPE_VIDEO) != nullptr) {
        const TStreamSpan videoSpan = ReadVideoFrameSpan(file);
        ASSERT_GT(videoSpan.Packets, 0);
        const double videoStart = std::max(videoSpan.Start, 0.0);
        const double frame = (videoSpan.End - videoStart) / videoSpan.Packets;
        EXPECT_NEAR(videoSpan.End - videoStart, 1.0, frame + slack) << "video";
        const double together = std::max({0.05, frame, audioPacket}) + slack;
        EXPECT_NEAR(videoStart, audioStart, together) << "start";
        EXPECT_NEAR(videoSpan.End, audioSpan->End, together) << "end";
    }

    const TStreamFacts* audio = facts.Find(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->Codec,
              FF.avcodec_get_name(ExpectedCodec(r.AudioCodec, format, file, AVMEDIA_TYPE_AUDIO)));
    if (r.AudioSampleRate > 0) {
        EXPECT_EQ(audio->SampleRate, r.AudioSampleRate);
    }
    EXPECT_EQ(audio->Channels, r.AudioChannels > 0 ? r.AudioChannels : 2);

    const TStreamFacts* video = facts.Find(AVMEDIA_TYPE_VIDEO);
    if (r.DisableVideo) {
        EXPECT_EQ(video, nullptr);
        return;
    }
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Codec,
              FF.avcodec_get_name(ExpectedCodec(r.VideoCodec, format, file, AVMEDIA_TYPE_VIDEO)));
    std::pair<int, int> size = TargetSize(r.TargetType);
    if (r.VideoCodec == "dvvideo") size = {720, 576}; // the PAL DV target its ExtOptions name
    if (!r.FrameSize.empty()) {
        ASSERT_GE(FF.av_parse_video_size(&size.first, &size.second, r.FrameSize.c_str()), 0);
    }
    EXPECT_EQ(video->Width, size.first);
    EXPECT_EQ(video->Height, size.second);
}

TEST_F(CatalogueWalk, EveryItemConvertsToWhatItAsksFor) {
    const TProfileCatalogue catalogue = LoadCatalogue();
    ASSERT_GT(catalogue.CategoryCount(), 0);
    int n = 0;
    for (int c = 0; c < catalogue.CategoryCount(); ++c) {
        for (int row = 0; row < catalogue.ItemCount(c); ++row) {
            const std::string& cell = catalogue.Cell(c, row);
            SCOPED_TRACE(cell);
            OptionBuildInput build;
            build.Profile = ParseProfileOptions(cell);
            build.OutputFolder = Folder->File("out" + std::to_string(n++));
            std::filesystem::create_directory(build.OutputFolder);
            build.FileExists = [](const std::string& p) { return std::filesystem::exists(p); };
            const bool audioOnly = GetOutputOptions(build).Options.DisableVideo;
            build.Input.FileName = Folder->File(audioOnly ? "a.mka" : "av.mkv");
            const TInputOptions input = GetInputOptions(build);
            const TOutputOptions output = GetOutputOptions(build).Options;

            TCustomFFmpeg converter;
            converter.ResetOptionState();
            try {
                converter.ApplyInputRecord(input, false);
                ASSERT_TRUE(converter.OpenInputFile(input.FileName)) << converter.LastErrMsg();
                converter.ApplyOutputRecord(output);
                ASSERT_EQ(converter.OpenOutputFile(output.FileName, output.Join), 1)
                    << converter.LastErrMsg();
                converter.ApplyNewStreamOptions(output);
                converter.Transcode();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "conversion failed: " << e.what();
            }
            converter.CloseCodecs();
            converter.FreeConversionState();
            if (converter.Finished()) CheckOutput(output, output.FileName);
        }
    }
    EXPECT_GE(n, 40);
}

} // namespace
} // namespace lumavid::test

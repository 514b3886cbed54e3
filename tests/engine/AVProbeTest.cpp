// The probe's information: opening, attaching, the stream records and the description text.

#include "engine/probe/AVProbe.h"

#include "engine/runtime/EntryPoints.h"
#include "engine/runtime/FFmpegException.h"
#include "support/MediaFixtures.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace lumavid {
namespace {

using test::MakeMediaFile;
using test::TMediaSpec;

// Checks what the probe tells about a media file: its counts, stream records, error messages and
// description text. The clips are made once for the suite, while each test gets a probe of its own
// with the libraries loaded before its body runs. Several tests change fields of the open FFmpeg
// context instead of the file, then ask the probe again to see the change in the record or the
// text. The description is one string, which the helpers between the tests cut into lines and
// search.
class AVProbeInfo : public ::testing::Test {
protected:
    // The folder is shared by the tests of the suite, so those that need other files write them
    // under names of their own and leave clip.mp4 and clip.ts as they are.
    static void SetUpTestSuite() {
        Folder = new test::TTempFolder;
        MakeMediaFile(Folder->File("clip.mp4"));
        TMediaSpec ts;
        ts.VideoCodec = "mpeg2video";
        ts.AudioCodec = "mp2";
        MakeMediaFile(Folder->File("clip.ts"), ts);
    }
    static void TearDownTestSuite() { delete Folder; }
    void SetUp() override { ASSERT_TRUE(Probe.LoadAVLib("")) << Probe.LastErrMsg(); }

    static std::string File(const std::string& name) { return Folder->File(name); }

    static inline test::TTempFolder* Folder = nullptr;
    TAVProbe Probe;
};

// The ten numbers of the probe, in declaration order.
std::vector<std::int64_t> Numbers(const TCustomAVProbe& p) {
    return {p.FileSize(),
            p.StreamCount(),
            p.ProgramCount(),
            p.AudioStreamCount(),
            p.VideoStreamCount(),
            p.SubtitleStreamCount(),
            p.FirstAudioStreamIndex(),
            p.FirstVideoStreamIndex(),
            p.FirstSubtitleStreamIndex()};
}

TEST_F(AVProbeInfo, EveryRequestBeforeLoadFileAnswersNotLoaded) {
    // Without a file the numbers are -1, which keeps 0 free for a loaded file that has none of
    // something, such as the MP4 clip with its 0 programs.
    EXPECT_EQ(Numbers(Probe), std::vector<std::int64_t>(9, -1));
    TBitmap bitmap;
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"FileInfoText", [&] { EXPECT_EQ(Probe.FileInfoText(), ""); }},
        {"FileStreamInfo",
         [&] {
             const TFileStreamInfo info = Probe.FileStreamInfo();
             EXPECT_EQ(info.Duration, -1);
             EXPECT_EQ(info.BitRate, -1);
             EXPECT_EQ(info.Title, "");
         }},
        {"video", [&] { EXPECT_EQ(Probe.FirstVideoStreamInfo().Width, -1); }},
        {"audio", [&] { EXPECT_EQ(Probe.GetAudioStreamInfo(0).Channels, -1); }},
        {"subtitle", [&] { EXPECT_EQ(Probe.FirstSubtitleStreamInfo().CodecName, ""); }},
        {"IsVideoStream", [&] { EXPECT_FALSE(Probe.IsVideoStream(0)); }},
        {"Seek", [&] { EXPECT_FALSE(Probe.Seek(0)); }},
        {"Decode", [&] { EXPECT_FALSE(Probe.Decode()); }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        // The refused format puts a different message in place before every request. Without it,
        // "file not loaded." could be left over from the request before, and a request that sets
        // no message would pass.
        EXPECT_FALSE(Probe.LoadFile(File("clip.mp4"), "nosuch"));
        EXPECT_EQ(Probe.LastErrMsg(), "Unknown input format: nosuch");
        request();
        EXPECT_EQ(Probe.LastErrMsg(), "file not loaded.");
    }
    EXPECT_EQ(Probe.FrameInfo().Width, -1);
    EXPECT_EQ(Probe.FrameInfo().PTS, AV_NOPTS_VALUE);
}

TEST_F(AVProbeInfo, LoadFileReadsCountsAndStreamRecords) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4"))) << Probe.LastErrMsg();
    EXPECT_EQ(Probe.FileName(), File("clip.mp4"));
    EXPECT_EQ(Probe.FormatName(), "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(Probe.ForceFormat(), "");
    // In the order of Numbers: the size, 2 streams, 0 programs, 1 audio, 1 video and 0 subtitle
    // streams, then the first audio stream at 1, the first video stream at 0 and -1 for the
    // subtitle stream that does not exist.
    EXPECT_EQ(Numbers(Probe),
              (std::vector<std::int64_t>{
                  static_cast<std::int64_t>(std::filesystem::file_size(File("clip.mp4"))), 2, 0, 1,
                  1, 0, 1, 0, -1}));

    const TVideoStreamInfo video = Probe.FirstVideoStreamInfo();
    // A search backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the parenthesis is left open.
    EXPECT_EQ(video.CodecName.rfind("h264(", 0), 0u) << video.CodecName;
    EXPECT_EQ(video.Width, 160);
    EXPECT_EQ(video.Height, 120);
    EXPECT_NEAR(video.AspectRatio, 4.0 / 3.0, 1e-6);
    EXPECT_EQ(video.PixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(video.FrameRate.num, 25);
    EXPECT_EQ(video.FrameRate.den, 1);
    EXPECT_EQ(video.Language, "und");
    // 24 frames at 25 per second are 0.96 s, here in microseconds.
    EXPECT_EQ(video.DurationScaled, 960000) << "24 frames after the edit list";
    EXPECT_EQ(video.StartTimeScaled, 0);

    // The argument is the index among all streams of the file, not among the audio streams: the
    // only audio stream is number 1.
    const TAudioStreamInfo audio = Probe.GetAudioStreamInfo(1);
    EXPECT_EQ(audio.CodecName.rfind("aac(", 0), 0u) << audio.CodecName;
    EXPECT_EQ(audio.Channels, 2);
    EXPECT_EQ(audio.SampleRate, 44100);
    EXPECT_EQ(audio.SampleFormat, AV_SAMPLE_FMT_FLTP);

    const TFileStreamInfo file = Probe.FileStreamInfo();
    EXPECT_NEAR(static_cast<double>(file.Duration), 1000000, 100000);
    EXPECT_GT(file.BitRate, 0);

    EXPECT_TRUE(Probe.IsVideoStream(0));
    EXPECT_FALSE(Probe.IsVideoStream(1));
    EXPECT_TRUE(Probe.IsAudioStream(1));

    // Closing brings back the answers of a probe that has loaded nothing.
    Probe.CloseFile();
    EXPECT_EQ(Numbers(Probe), std::vector<std::int64_t>(9, -1));
    EXPECT_EQ(Probe.FormatName(), "");
}

TEST_F(AVProbeInfo, FileStreamInfoReadsTheContainerMetadata) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    // The address of the dictionary pointer is needed because av_dict_set may allocate the
    // dictionary or replace it. The entries go into the open context only, so the clip on disk
    // stays the same for the other tests.
    AVDictionary** meta = &Probe.FileHandle()->metadata;
    FF.av_dict_set(meta, "title", "A title", 0);
    FF.av_dict_set(meta, "artist", "Someone", 0);
    FF.av_dict_set(meta, "date", "2009-05-01", 0);
    FF.av_dict_set(meta, "track", "3/12", 0);
    FF.av_dict_set(meta, "creation_time", "2009-05-01T10:00:00.000000Z", 0);
    const TFileStreamInfo info = Probe.FileStreamInfo();
    EXPECT_EQ(info.Title, "A title");
    EXPECT_EQ(info.Author, "Someone");
    EXPECT_EQ(info.Album, "");
    // Only the leading number counts: "2009-05-01" gives the year 2009, and "3/12" gives track 3
    // without the total.
    EXPECT_EQ(info.Year, 2009);
    EXPECT_EQ(info.Track, 3);
    // Seconds since 1970 for 10:00 UTC: 14365 days of 86400 s make 1241136000, and ten hours add
    // 36000.
    EXPECT_EQ(info.TimeStamp, 1241172000);

    // The text shows the time stamp in local time, so the zone is fixed to UTC while it is made.
    // The old value is copied because setenv may invalidate the pointer getenv returned;
    // afterwards the pointer only tells whether the variable was set at all.
    const char* savedZone = std::getenv("TZ");
    const std::string saved = savedZone != nullptr ? savedZone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string text = Probe.FileInfoText();
    // The zone is put back before the check, so later tests in this process run in the zone they
    // started with. A variable that was not set is removed again, since an empty one is not the
    // same.
    savedZone != nullptr ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    tzset();
    EXPECT_NE(text.find("\r\nTime Stamp: 2009-05-01 10:00:00\r\n"), std::string::npos) << text;
}

TEST_F(AVProbeInfo, StreamRequestsNameWhatIsWrong) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    // Stream 0 is video and stream 1 is audio, which makes 2 the first index past the end.
    // Neighbouring cases expect different messages, so a request that leaves the message alone
    // cannot pass on the one before it.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { Probe.FirstSubtitleStreamInfo(); }, "no subtitle stream."},
        {[&] { Probe.GetVideoStreamInfo(1); }, "stream #1 is not video stream."},
        {[&] { Probe.GetAudioStreamInfo(0); }, "stream #0 is not audio stream."},
        {[&] { Probe.GetSubtitleStreamInfo(0); }, "stream #0 is not subtitle stream."},
        {[&] { Probe.GetVideoStreamInfo(2); }, "stream index #2 is invalid."},
        {[&] { EXPECT_FALSE(Probe.IsAudioStream(-2)); }, "stream index #-2 is invalid."},
        {[&] { EXPECT_FALSE(Probe.Decode(1)); }, "stream #1 is not video stream."},
    };
    for (const auto& [request, message] : cases) {
        request();
        EXPECT_EQ(Probe.LastErrMsg(), message);
    }
}

TEST_F(AVProbeInfo, ForcedFormatIsKept) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.ts"), "mpegts")) << Probe.LastErrMsg();
    EXPECT_EQ(Probe.ForceFormat(), "mpegts");
    EXPECT_EQ(Probe.ProgramCount(), 1);
    // Loading again without closing replaces the file, and the format forced for the first one
    // must not carry over to it.
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    EXPECT_EQ(Probe.ForceFormat(), "");
}

TEST_F(AVProbeInfo, ZeroTimeBaseDenominatorScalesAsIfItWereTheNumerator) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    AVStream* st = Probe.FileHandle()->streams[0];
    // With the denominator corrected to 1000 the time base is 1000/1000, one second per tick. A
    // duration of n ticks therefore scales to n * 1000000 microseconds.
    st->time_base = AVRational{1000, 0};
    const TVideoStreamInfo video = Probe.FirstVideoStreamInfo();
    EXPECT_EQ(st->time_base.den, 1000) << "the correction is stored in the stream";
    // A duration of 0 would satisfy the comparison below whatever the scale.
    ASSERT_GT(video.Duration, 0);
    EXPECT_EQ(video.DurationScaled, video.Duration * 1000000);
    EXPECT_EQ(video.StartTimeScaled, video.StartTime * 1000000);
}

TEST_F(AVProbeInfo, AttachedProbeDescribesButRefusesToSeek) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    {
        // The inner block ends the attached probe while the owner still has the file open. If its
        // destructor closed the borrowed context, the Decode after the block would work on freed
        // memory. It loads no libraries itself and relies on those Probe has loaded.
        TAVProbe attached;
        attached.SetFileHandle(Probe.FileHandle());
        EXPECT_EQ(attached.FileName(), File("clip.mp4"));
        EXPECT_EQ(Numbers(attached), Numbers(Probe));
        EXPECT_EQ(attached.FileInfoText(), Probe.FileInfoText());
        // Caught by hand because the text of the exception is compared too; the same text must
        // also be left in LastErrMsg.
        try {
            attached.Seek(0);
            ADD_FAILURE() << "Seek on an attached input must raise";
        } catch (const FFmpegException& e) {
            EXPECT_STREQ(e.what(), "file cannot be seeked, handle is readonly.");
        }
        EXPECT_EQ(attached.LastErrMsg(), "file cannot be seeked, handle is readonly.");
        // Decode raises here as well, whereas a probe without a file answers false.
        EXPECT_THROW(attached.Decode(), FFmpegException);
    }
    // The attached probe left the context open.
    EXPECT_TRUE(Probe.Decode()) << Probe.LastErrMsg();
}

// Splits at CR LF and drops the separators: "a\r\nb\r\n" gives "a" and "b", and an empty text
// gives no lines. A last line without its ending is a test failure and is not returned.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated last line: " << text.substr(start);
            // Leaving the loop is necessary: end is npos here, and npos + 2 wraps round to 1, so
            // the search would start over without end.
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // A lone line feed inside a line means that some part of the text was not ended with CR
        // LF.
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << lines.back();
    }
    return lines;
}

// Compares whole lines, so indentation and padding count.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Returns the first line with that prefix, or null when there is none. The pointer goes into the
// caller's vector, which must outlive it; a temporary list must not be passed.
const std::string* LineStarting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0) return &line;
    return nullptr;
}

TEST_F(AVProbeInfo, InfoTextDescribesFileAndStreams) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    const std::vector<std::string> lines = Lines(Probe.FileInfoText());
    // The checks below index up to lines[6], so a shorter text has to end the test here.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "File Name: " + File("clip.mp4"));
    EXPECT_EQ(lines[1], "Format Name: mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(lines[2], "Format Long Name: QuickTime / MOV");
    EXPECT_EQ(lines[3].rfind("File Size: ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("Duration: 00:00:01.", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "StartTime: 0.000000");
    EXPECT_EQ(lines[6].rfind("Bit Rate: ", 0), 0u);
    EXPECT_EQ(lines[6].substr(lines[6].size() - 5), " kb/s");
    EXPECT_TRUE(HasLine(lines, "Metadata:"));
    // Keys are padded to 16 characters before the colon. Entries of the file are indented by two
    // spaces, those of a stream by four.
    EXPECT_TRUE(HasLine(lines, "  major_brand     : isom"));

    const std::string* video = LineStarting(lines, "Stream #0[0x1](und), 1/12800: Video: h264");
    ASSERT_NE(video, nullptr) << Probe.FileInfoText();
    // H.264 decoders count in fields: the codec rate is twice the frame rate. The average rate
    // counts 25 frames over the 0.96 s the edit list keeps.
    EXPECT_NE(video->find(", 26.04 fps, 25 tbr, 12800 tbn, 50 tbc, StartTime: 0.000000, "
                          "Duration: 00:00:00.960"),
              std::string::npos)
        << *video;
    ASSERT_NE(LineStarting(lines, "Stream #1[0x2](und), 1/44100: Audio: aac"), nullptr);
    // Not null, because the line just asserted starts with this shorter prefix as well. An audio
    // stream shows no frame rate.
    EXPECT_EQ(LineStarting(lines, "Stream #1")->find("fps"), std::string::npos);
    EXPECT_TRUE(HasLine(lines, "  Metadata:"));
    EXPECT_TRUE(HasLine(lines, "    handler_name    : VideoHandler"));
}

TEST_F(AVProbeInfo, InfoTextDurationAndSizeLines) {
    // 1536 / 1024 is 1.50 KB, while exactly 1024 is still given in bytes: the larger unit begins
    // above the limit, not at it.
    const std::pair<std::int64_t, const char*> sizes[] = {{1536, "File Size: 1.50 KB"},
                                                          {1024, "File Size: 1024 Byte"}};
    for (const auto& [bytes, line] : sizes) {
        TMediaSpec spec;
        spec.TruncateTo = bytes;
        const std::string name = File("size" + std::to_string(bytes) + ".wav");
        MakeMediaFile(name, spec);
        ASSERT_TRUE(Probe.LoadFile(name)) << Probe.LastErrMsg();
        EXPECT_TRUE(HasLine(Lines(Probe.FileInfoText()), line)) << Probe.FileInfoText();
    }
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    // 3723.5 s in microseconds: 3600 s are the hour, 120 s the two minutes, and 3.5 s remain. The
    // text is made from the context at each call, so the new value shows without loading again.
    Probe.FileHandle()->duration = 3723500000;
    EXPECT_TRUE(HasLine(Lines(Probe.FileInfoText()), "Duration: 01:02:03.500"));
    Probe.FileHandle()->duration = AV_NOPTS_VALUE;
    Probe.FileHandle()->bit_rate = 0;
    const std::vector<std::string> lines = Lines(Probe.FileInfoText());
    EXPECT_TRUE(HasLine(lines, "Duration: N/A"));
    EXPECT_TRUE(HasLine(lines, "Bit Rate: N/A"));
}

TEST_F(AVProbeInfo, InfoTextMetadataNamesAndAspectRatio) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.mp4")));
    AVFormatContext* ctx = Probe.FileHandle();
    // The file's own entries, such as major_brand, would bring up the heading by themselves.
    // Freeing also sets the pointer to null, from which av_dict_set starts a new dictionary.
    FF.av_dict_free(&ctx->metadata);
    FF.av_dict_set(&ctx->metadata, "language", "eng", 0);
    EXPECT_FALSE(HasLine(Lines(Probe.FileInfoText()), "Metadata:")) << "language alone";

    // TPE1 is the ID3 name of the artist and is shown under the common name; a key without such a
    // translation is printed as it stands.
    FF.av_dict_set(&ctx->metadata, "TPE1", "Someone", 0);
    FF.av_dict_set(&ctx->metadata, "XYZW", "as is", 0);
    // Pixels of 4:3 stretch 160 x 120 to the ratio 640:360, which is the 16:9 expected below.
    ctx->streams[0]->sample_aspect_ratio = AVRational{4, 3};
    const std::vector<std::string> lines = Lines(Probe.FileInfoText());
    EXPECT_TRUE(HasLine(lines, "Metadata:"));
    EXPECT_TRUE(HasLine(lines, "  artist          : Someone"));
    EXPECT_TRUE(HasLine(lines, "  XYZW            : as is"));
    EXPECT_FALSE(HasLine(lines, "  language        : eng"));
    ASSERT_NE(LineStarting(lines, "Stream #0"), nullptr);
    EXPECT_NE(LineStarting(lines, "Stream #0")->find(", PAR 4:3 DAR 16:9, 26.04 fps"),
              std::string::npos)
        << *LineStarting(lines, "Stream #0");
}

TEST_F(AVProbeInfo, InfoTextListsProgramsWithTheirStreams) {
    ASSERT_TRUE(Probe.LoadFile(File("clip.ts")));
    const std::vector<std::string> lines = Lines(Probe.FileInfoText());
    const auto program = std::find(lines.begin(), lines.end(), "Program 1 FFmpeg@Service01");
    ASSERT_NE(program, lines.end()) << Probe.FileInfoText();
    // The search starts at the program's line, so a stream listed before its program is not found.
    const auto video = std::find_if(program, lines.end(), [](const std::string& line) {
        return line.rfind("Stream #0[0x100], 1/90000: Video: mpeg2video", 0) == 0;
    });
    ASSERT_NE(video, lines.end()) << Probe.FileInfoText();
    // The MPEG-2 decoder learns its field timing only from the pictures themselves, so the
    // codec rate shown is the frame rate.
    EXPECT_NE(video->find(", 25 fps, 25 tbr, 90k tbn, 25 tbc, StartTime: 0.040000"),
              std::string::npos)
        << *video;
    // Counts over the whole text: if the two streams were also listed outside their program, there
    // would be four lines.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Stream #", 0) == 0; }),
              2)
        << "streams of a program are listed once";
}

// The seed is fixed and the standard defines the sequence of mt19937, so every run writes the same
// bytes.
void WriteRandomBytes(const std::string& path, std::size_t count) {
    std::mt19937 random(12345);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < count; ++i)
        out.put(static_cast<char>(random() & 0xFF));
}

TEST_F(AVProbeInfo, BadFilesFailWithAMessage) {
    WriteRandomBytes(File("noise.mp4"), 64 * 1024);
    TMediaSpec spec;
    spec.TruncateTo = 3000;
    MakeMediaFile(File("cut.mp4"), spec);
    // Each message must begin with the path. Only the missing file has its reason spelled out; for
    // the other two the text after the colon is left open.
    const std::pair<std::string, std::string> cases[] = {
        {File("missing.mp4"), File("missing.mp4") + ": no such file or directory"},
        {File("noise.mp4"), File("noise.mp4") + ": "},
        {File("cut.mp4"), File("cut.mp4") + ": "},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Probe.LoadFile(name));
        EXPECT_EQ(Probe.LastErrMsg().rfind(message, 0), 0u) << Probe.LastErrMsg();
        // A failed load leaves nothing half open, and the same probe goes straight on to the next
        // file.
        EXPECT_EQ(Numbers(Probe), std::vector<std::int64_t>(9, -1));
        EXPECT_EQ(Probe.FileHandle(), nullptr);
    }
}

} // namespace
} // namespace lumavid

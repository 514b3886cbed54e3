// What a run writes besides the main picture and sound: subtitle streams (DVB subtitles as a show
// and a clear packet), two-pass log files, the SDP text of RTP outputs, the realtime preview's
// paint hook, the per-frame statistics file, and outputs that cannot be written.

#include "engine/TranscodeTestDriver.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace lumavid::test {
namespace {

// One packet of a stream: its time and duration in seconds, and its payload.
struct TPacketInfo {
    // Both come from the file's own timestamps with no start offset removed, so a container whose
    // clock does not begin at 0 needs a reference taken from another stream.
    double Time, Duration;
    std::vector<uint8_t> Data;
};

// Keeps the packets in the order the walk visits them and copies each payload, so the result stays
// valid after the file is closed. Two streams of the same kind would be merged into one list.
std::vector<TPacketInfo> ReadPackets(const std::string& path, int type) {
    std::vector<TPacketInfo> packets;
    // The opened file is a temporary that lives to the end of this whole statement, so it stays
    // open for the entire walk.
    ForEachPacket(OpenConverted(path).get(), [&](const AVStream& st, const AVPacket& pkt) {
        if (st.codecpar->codec_type != type) return;
        const double tb = TickSeconds(st);
        packets.push_back({double(PacketTime(pkt)) * tb, double(pkt.duration) * tb,
                           std::vector<uint8_t>(pkt.data, pkt.data + pkt.size)});
    });
    return packets;
}

// True when a DVB subtitle packet carries a picture (an object data segment); a packet that only
// clears the screen has none.
bool ShowsPicture(const std::vector<uint8_t>& data) {
    // The two-byte prefix is optional: a packet starting with 0x20 is walked from offset 2, one
    // without it from offset 0. Empty data is tested first, so data[0] is not read then.
    size_t i = !data.empty() && data[0] == 0x20 ? 2 : 0; // data identifier, subtitle stream id
    // A segment header is six bytes: sync byte 0x0f, type, page id (two bytes) and payload length
    // (two bytes). The bound keeps the whole header readable, and a byte other than 0x0f, such as
    // an end marker, ends the walk.
    while (i + 6 <= data.size() && data[i] == 0x0f) {
        if (data[i + 1] == 0x13) return true;
        // Steps over header and payload, with the length stored high byte first. Length bytes 0x01
        // 0x04 give 260, so the walk moves on by 266.
        i += 6 + ((size_t(data[i + 4]) << 8) | data[i + 5]);
    }
    return false;
}

// A file that cannot be opened gives an empty list, not an error, so callers notice it through the
// line count. A newline at the end of the file adds no extra empty line.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class TranscodeOutputTest : public TranscodeTest {
protected:
    // A video-only clip (quick to convert).
    std::string VideoInput(double duration = 1.0) {
        // The name is fixed, so two clips of different length within one test would share it.
        TMediaSpec spec;
        spec.Audio = false;
        spec.Duration = duration;
        return MakeInput("video.mkv", spec);
    }
    // A video clip with the fixture's two subtitle cues (0.2-0.5 s and 0.6-0.9 s).
    std::string SubtitleInput(const std::string& codec) {
        // The codec is part of the name, so clips with different subtitle codecs do not share one.
        TMediaSpec spec;
        spec.Audio = false;
        spec.SubtitleCodec = codec;
        return MakeInput("subs-" + codec + ".mkv", spec);
    }
    // Runs an output that is expected to fail; its message. The converter is cleaned up as the
    // task wrapper does after a failed run.
    std::string FailedRun() {
        // Expects an output that was already prepared without error; only the run itself may fail
        // here. Finished() is checked after the clean-up, so the failed state must not be turned
        // into success by freeing the conversion.
        const std::string message = ErrorOf([&] { C.Transcode(); });
        C.CloseCodecs();
        C.FreeConversionState();
        EXPECT_FALSE(C.Finished());
        return message;
    }
};

// ---- Subtitles ----

TEST_F(TranscodeOutputTest, DvbSubtitlesGiveAShowAndAClearPacketPerCue) {
    // A bitmap source, because the DVB encoder needs pictures rather than text.
    const std::string in = SubtitleInput("dvdsub");
    const std::string out = Dir.File("out.ts");
    ASSERT_TRUE(Convert(in, out, {{"scodec", "dvbsub"}}));

    const TMediaFacts facts = ReadMediaFacts(out);
    const TStreamFacts* sub = facts.Find(AVMEDIA_TYPE_SUBTITLE);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Codec, "dvb_subtitle");
    const std::vector<TPacketInfo> packets = ReadPackets(out, AVMEDIA_TYPE_SUBTITLE);
    // Two cues, each giving a show and a clear packet, make four.
    ASSERT_EQ(packets.size(), 4u);
    // A transport stream's clock need not start at 0, so cue times are measured from the start of
    // the video. The temporary span list lives until this statement ends, long enough for Start to
    // be copied out of it.
    const double videoStart = FindSpan(ReadStreamSpans(out), AVMEDIA_TYPE_VIDEO)->Start;
    // Show at the cue's start, clear at its end (the end display time later; the input stores it
    // in steps of 1024/90000 s).
    const double expected[] = {0.2, 0.5, 0.6, 0.9};
    for (size_t i = 0; i < packets.size(); ++i) {
        // Even packets show and odd ones clear. The clear times get a wider tolerance of one
        // storage step: 1024/90000 is about 0.01138 s, just under 0.0114.
        EXPECT_NEAR(packets[i].Time - videoStart, expected[i], i % 2 ? 0.0114 : 0.002)
            << "packet " << i;
        EXPECT_EQ(ShowsPicture(packets[i].Data), i % 2 == 0) << "packet " << i;
    }
}

TEST_F(TranscodeOutputTest, BitmapSubtitlesAreCopiedWithTheirTimes) {
    const std::string in = SubtitleInput("dvdsub");
    const std::string out = Dir.File("copy.mkv");
    ASSERT_TRUE(Convert(in, out, {{"vcodec", "mpeg4"}, {"scodec", "copy"}}));
    EXPECT_EQ(ReadMediaFacts(out).Find(AVMEDIA_TYPE_SUBTITLE)->Codec, "dvd_subtitle");
    const std::vector<TPacketInfo> packets = ReadPackets(out, AVMEDIA_TYPE_SUBTITLE);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_NEAR(packets[0].Time, 0.2, 0.002);
    EXPECT_NEAR(packets[1].Time, 0.6, 0.002);
    // Equal bytes show that the payload went through without being decoded and encoded again.
    EXPECT_EQ(packets[0].Data, ReadPackets(in, AVMEDIA_TYPE_SUBTITLE)[0].Data);
}

TEST_F(TranscodeOutputTest, BitmapSubtitlesCannotBecomeText) {
    // The container's default subtitle encoder takes text only.
    Prepare(SubtitleInput("dvdsub"), Dir.File("text.mkv"), {{"vcodec", "mpeg4"}});
    // Preparing the output raises no error; the mismatch only surfaces from the run, when a bitmap
    // cue reaches the text encoder.
    EXPECT_EQ(FailedRun(), "Subtitle encoding failed");
}

struct TTextCase {
    // Added after the test's own vcodec option, which is the same for every case.
    TOptionList Options;
    const char* Codec; // "" when the output has no subtitle stream
};

class TranscodeTextSubtitleTest : public TranscodeOutputTest,
                                  public ::testing::WithParamInterface<TTextCase> {};

TEST_P(TranscodeTextSubtitleTest, CopiesReencodesOrDropsTextSubtitles) {
    const std::string in = SubtitleInput("subrip");
    const std::string out = Dir.File("text.mkv");
    TOptionList options = GetParam().Options;
    // The parameter is const, so the test works on a copy. Naming the video encoder keeps the
    // cases down to differences in subtitle handling.
    options.insert(options.begin(), {"vcodec", "mpeg4"});
    ASSERT_TRUE(Convert(in, out, options));
    const TMediaFacts facts = ReadMediaFacts(out);
    ASSERT_NE(facts.Find(AVMEDIA_TYPE_VIDEO), nullptr);
    const TStreamFacts* sub = facts.Find(AVMEDIA_TYPE_SUBTITLE);
    // An empty codec name means that no subtitle stream may exist, so the packet checks below do
    // not apply.
    if (*GetParam().Codec == '\0') {
        EXPECT_EQ(sub, nullptr);
        return;
    }
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Codec, GetParam().Codec);
    const std::vector<TPacketInfo> packets = ReadPackets(out, AVMEDIA_TYPE_SUBTITLE);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_NEAR(packets[0].Time, 0.2, 0.002);
    EXPECT_NEAR(packets[1].Time, 0.6, 0.002);
    EXPECT_NEAR(packets[1].Duration, 0.3, 0.002); // the display time
    // Searched rather than compared whole, because an ASS packet carries further fields in front
    // of the text while a SubRip one does not.
    const std::string text(packets[1].Data.begin(), packets[1].Data.end());
    EXPECT_NE(text.find("Second cue"), std::string::npos) << text;
}

// An option with an empty value is a plain switch. The last case gives scodec after sn and still
// expects no subtitle stream: a codec choice does not bring back a disabled kind.
INSTANTIATE_TEST_SUITE_P(Cases, TranscodeTextSubtitleTest,
                         ::testing::Values(TTextCase{{{"scodec", "copy"}}, "subrip"},
                                           TTextCase{{}, "ass"}, // the container's default
                                           TTextCase{{{"scodec", "subrip"}}, "subrip"},
                                           TTextCase{{{"sn", ""}}, ""},
                                           TTextCase{{{"sn", ""}, {"scodec", "copy"}}, ""}));

// Checks the limit on both routes, copied and re-encoded. With the end at 0.5 s the cue at 0.2 s
// is written and the one at 0.6 s is not, which leaves one subtitle packet.
TEST_F(TranscodeOutputTest, RecordingTimeEndsRunsWithSubtitleOutputs) {
    const std::string in = SubtitleInput("subrip");
    for (const char* codec : {"copy", "subrip"}) {
        // Keeps the codec and time limit of one round out of the next.
        C.ResetOptionState();
        const std::string out = Dir.File(std::string("short-") + codec + ".mkv");
        ASSERT_TRUE(Convert(in, out, {{"vcodec", "mpeg4"}, {"scodec", codec}, {"t", "0.5"}}));
        const auto spans = ReadStreamSpans(out);
        EXPECT_NEAR(FindSpan(spans, AVMEDIA_TYPE_VIDEO)->End, 0.5, 0.1) << codec;
        EXPECT_EQ(FindSpan(spans, AVMEDIA_TYPE_SUBTITLE)->Packets, 1) << codec;
    }
}

// ---- Two-pass encoding ----

TEST_F(TranscodeOutputTest, TwoPassWritesThenReadsTheStatisticsLog) {
    const std::string in = VideoInput();
    const std::string prefix = Dir.File("stats");
    // The run appends a dash, the output stream's index and .log to the prefix; the only stream
    // here has index 0.
    const std::string log = prefix + "-0.log";
    ASSERT_TRUE(Convert(in, Dir.File("pass1.avi"),
                        {{"vcodec", "mpeg4"}, {"pass", "1"}, {"passlogfile", prefix}}));
    const std::vector<std::string> lines = ReadLines(log);
    ASSERT_EQ(lines.size(), 25u); // one statistics line per encoded frame
    // Each line of the encoder's log begins with the number of the input picture it describes,
    // counted from 0.
    EXPECT_EQ(lines[0].rfind("in:0 ", 0), 0u) << lines[0];

    // Pass 2 starts from fresh options and shares only the log file with pass 1, so the prefix
    // must be given again.
    C.ResetOptionState();
    const std::string out = Dir.File("pass2.avi");
    ASSERT_TRUE(Convert(
        in, out, {{"vcodec", "mpeg4"}, {"b", "300k"}, {"pass", "2"}, {"passlogfile", prefix}}));
    const auto spans = ReadStreamSpans(out);
    const TStreamSpan* video = FindSpan(spans, AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Packets, 25);
    // Compares the full contents, so a rewritten log would be noticed even if it had the same
    // number of lines.
    EXPECT_EQ(ReadLines(log), lines); // pass 2 only reads the log
}

TEST_F(TranscodeOutputTest, PassLogIsNamedAfterTheFlatStreamIndex) {
    const std::string in = MakeInput("in.mkv");
    // Output 0 takes the audio only: the video of output 1 is output stream 1 overall.
    ASSERT_TRUE(C.OpenInputFile(in)) << C.LastErrMsg();
    // Opened before the pass option is parsed, so two-pass encoding applies only to the second
    // output. The return value grows with the outputs opened so far: at least 1 here, at least 2
    // below.
    ASSERT_GE(C.OpenOutputFile(Dir.File("sound.wav"), false), 1) << C.LastErrMsg();
    C.ParseOption("vcodec", "mpeg4");
    C.ParseOption("an", "");
    C.ParseOption("pass", "1");
    ASSERT_GE(C.OpenOutputFile(Dir.File("picture.avi"), false), 2) << C.LastErrMsg();
    // Without a prefix the log goes to the current folder.
    const std::filesystem::path saved = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is changed only around the run and
    // put back before the checks. Changing it after the outputs are opened is enough because the
    // log is created by the run.
    std::filesystem::current_path(Dir.Path());
    C.Transcode();
    C.FreeConversionState();
    std::filesystem::current_path(saved);
    EXPECT_TRUE(C.Finished());
    EXPECT_EQ(ReadLines(Dir.File("ffmpeg2pass-1.log")).size(), 25u);
    // This name would appear if streams were numbered within their own output; across both outputs
    // index 0 is the sound.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("ffmpeg2pass-0.log")));
}

// Covers a log that cannot be created, one that does not exist and one with unusable contents. In
// each case the output prepares normally, the run fails with its own message and no output file
// stays behind.
TEST_F(TranscodeOutputTest, PassLogThatCannotBeUsedEndsTheRunBeforeAnyOutput) {
    const std::string in = VideoInput();
    const std::string missing = Dir.File("no-such-folder/stats");
    struct TCase {
        const char* Pass;
        // Prefix lacks the stream index and extension, which the run adds; Message is the exact
        // text expected.
        std::string Prefix, Message;
    };
    const TCase cases[] = {
        {"1", missing, "Cannot write log file " + missing + "-0.log for pass-1 encoding"},
        {"2", Dir.File("never-written"),
         "Cannot read log file " + Dir.File("never-written") + "-0.log for pass-2 encoding"},
        // A log that is read but that the encoder refuses.
        {"2", Dir.File("garbage"),
         "Error while opening encoder for output stream #0.0 (Video) - maybe incorrect "
         "parameters such as bit_rate, rate, width or height"}};
    // Written under the full name that the prefix "garbage" leads to for stream 0, so the third
    // case gets past reading and fails in the encoder.
    std::ofstream(Dir.File("garbage-0.log")) << "not statistics\n";
    for (const TCase& c : cases) {
        C.ResetOptionState();
        const std::string out = Dir.File(std::string("pass") + c.Pass + ".avi");
        Prepare(in, out, {{"vcodec", "mpeg4"}, {"pass", c.Pass}, {"passlogfile", c.Prefix}});
        EXPECT_EQ(FailedRun(), c.Message);
        EXPECT_FALSE(std::filesystem::exists(out)) << "the empty output is removed";
    }
}

// ---- RTP outputs ----

TEST_F(TranscodeOutputTest, RtpOutputLogsItsSdpDescription) {
    GlobalLogger().SetLogLevel(llVerbose);
    const std::string in = VideoInput(0.5);
    // Gives an even port from 20000 to 59998, as RTP conventionally uses an even port and leaves
    // the next odd one to RTCP. Process id 12345 gives 20000 + 24690 = 44690; test processes
    // running side by side thus rarely collide.
    const int port = 20000 + static_cast<int>(getpid() % 20000) * 2;
    const std::string url = "rtp://127.0.0.1:" + std::to_string(port);
    // RTP travels over UDP here, so the run can complete with nobody listening.
    ASSERT_TRUE(Convert(in, url, {{"f", "rtp"}, {"vcodec", "mpeg4"}}));
    std::string sdp;
    for (const auto& [level, text] : Logs)
        if (level == llInfo && text.rfind("SDP:\r\n", 0) == 0) sdp = text;
    ASSERT_FALSE(sdp.empty());
    // 96 is the first of the dynamic payload types, which is why the description also needs the
    // rtpmap line that ties it to a codec and a 90 kHz clock.
    EXPECT_NE(sdp.find("m=video " + std::to_string(port) + " RTP/AVP 96"), std::string::npos)
        << sdp;
    EXPECT_NE(sdp.find("a=rtpmap:96 MP4V-ES/90000"), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("c=IN IP4 127.0.0.1"), std::string::npos) << sdp;
    EXPECT_NE(sdp.back(), '\n'); // trimmed

    // A further output that is not RTP: no description.
    C.ResetOptionState();
    // The first run's description would otherwise still be in the list and fail the final loop.
    Logs.clear();
    ASSERT_TRUE(C.OpenInputFile(in));
    C.ParseOption("f", "rtp");
    C.ParseOption("vcodec", "mpeg4");
    ASSERT_GE(C.OpenOutputFile(url, false), 1) << C.LastErrMsg();
    // Options belong to the output opened next, so the codec is given again. The format is not,
    // and the second output must not inherit rtp.
    C.ParseOption("vcodec", "mpeg4");
    ASSERT_GE(C.OpenOutputFile(Dir.File("also.avi"), false), 2) << C.LastErrMsg();
    C.Transcode();
    C.FreeConversionState();
    EXPECT_TRUE(C.Finished());
    for (const auto& [level, text] : Logs)
        EXPECT_NE(text.rfind("SDP:", 0), 0u);
}

// ---- The realtime preview's paint hook ----

TEST_F(TranscodeOutputTest, PreviewPaintsAtMostOncePerInterval) {
    const std::string in = VideoInput();
    struct TCase {
        int64_t Interval;
        size_t Paints;
        // A limit of 0 means unlimited. For an 80x60 picture in 40x200 the width allows a factor
        // of 0.5 and the height more than 3; the smaller one wins and gives 40x30.
        int MaxWidth, MaxHeight;         // the previewer's size
        std::pair<int, int> PictureSize; // scaled down to it in its shape, never up
    };
    // With interval 0 all 25 frames are painted; the other interval is so long that only the first
    // one is.
    for (const TCase c :
         {TCase{0, 25, 0, 0, {80, 60}}, TCase{3600000000LL, 1, 40, 200, {40, 30}}}) {
        C.ResetOptionState();
        std::vector<TPreviewInfo> paints;
        std::vector<std::pair<int, int>> sizes;
        int closed = 0;
        TBitmap picture; // the previewer's own bitmap, converted into by each paint
        int darkest = 255, brightest = 0;
        // The handlers refer to this round's local variables, so they have to be set anew in each
        // round before the conversion starts.
        C.Events().OnPreviewPaint = [&](const TPreviewInfo& info) {
            paints.push_back(info);
            EXPECT_EQ(info.Bitmap, nullptr);
            EXPECT_TRUE(info.Picture && info.Picture->CopyTo(picture, c.MaxWidth, c.MaxHeight));
            sizes.emplace_back(picture.Width(), picture.Height());
            // Walks bytes rather than pixels: each pixel takes three, and the extremes are
            // gathered over all paints of the round.
            for (int y = 0; y < picture.Height(); ++y)
                for (int x = 0; x < picture.Width() * 3; ++x) {
                    darkest = std::min<int>(darkest, picture.Row(y)[x]);
                    brightest = std::max<int>(brightest, picture.Row(y)[x]);
                }
            // True keeps the preview open; false would count as closing it.
            return true;
        };
        C.Events().OnPreviewClosed = [&] { ++closed; };
        C.SetPostHooks(phPreview);
        C.PreviewInterval = c.Interval;
        ASSERT_TRUE(Convert(in, Dir.File("out.avi"), {{"vcodec", "mpeg4"}, {"s", "80x60"}}));
        // Must stop the test on a mismatch, because sizes[0] below needs at least one paint.
        ASSERT_EQ(paints.size(), c.Paints);
        EXPECT_EQ(sizes[0], c.PictureSize);
        EXPECT_LT(darkest, 60); // the drawn gradient and its white square, not a blank bitmap
        EXPECT_GT(brightest, 200);
        for (size_t i = 0; i < paints.size(); ++i) {
            // Frame numbers count from 1 and positions are in microseconds at 25 pictures per
            // second: the third paint has number 3 and position 80000.
            EXPECT_EQ(paints[i].FrameNumber, int(i) + 1);
            EXPECT_EQ(paints[i].PTS, int64_t(i) * 40000);
        }
        EXPECT_EQ(closed, 0);
        // A run that simply ends neither reports a closed preview nor clears the hook.
        EXPECT_EQ(C.PostHooks(), TPostHooks(phPreview));
    }
}

TEST_F(TranscodeOutputTest, ClosedPreviewSwitchesThePaintHookOffForTheTask) {
    const std::string in = VideoInput();
    int paints = 0, closed = 0;
    // Returns true for the first two paints and false for the third, which closes the preview.
    C.Events().OnPreviewPaint = [&](const TPreviewInfo&) { return ++paints < 3; };
    C.Events().OnPreviewClosed = [&] { ++closed; };
    C.SetPostHooks(phPreview);
    C.PreviewInterval = 0;
    ASSERT_TRUE(Convert(in, Dir.File("out.avi"), {{"vcodec", "mpeg4"}}));
    // Interval 0 would paint all 25 frames, so a count of 3 shows that the hook stopped at once
    // while the conversion went on to its end.
    EXPECT_EQ(paints, 3);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(C.PostHooks(), 0u);
}

TEST_F(TranscodeOutputTest, PreviewBitmapHandlerTakesPrecedenceOverThePaintHook) {
    const std::string in = VideoInput();
    int paints = 0, bitmaps = 0;
    // The comparison is true for every call, so this counts the paint and keeps the preview open
    // in one expression.
    C.Events().OnPreviewPaint = [&](const TPreviewInfo&) { return ++paints > 0; };
    C.Events().OnPreviewBitmap = [&](const TPreviewInfo&) { ++bitmaps; };
    C.SetPostHooks(phPreview | phBitmap);
    C.PreviewInterval = 0;
    ASSERT_TRUE(Convert(in, Dir.File("out.avi"), {{"vcodec", "mpeg4"}}));
    EXPECT_EQ(bitmaps, 25);
    EXPECT_EQ(paints, 0);

    // phBitmap without a handler leaves the frames to the paint hook.
    C.ResetOptionState();
    C.Events().OnPreviewBitmap = nullptr;
    // Only the counters are cleared. The hooks, the interval and the paint handler are not set
    // again, so this second half relies on ResetOptionState leaving them in place.
    bitmaps = paints = 0;
    ASSERT_TRUE(Convert(in, Dir.File("out2.avi"), {{"vcodec", "mpeg4"}}));
    EXPECT_EQ(paints, 25);
}

TEST_F(TranscodeOutputTest, PreviewSwitchedOnAndOffDuringARunPaintsOnlyWhileOn) {
    const std::string in = VideoInput(2.0);
    // Shared between this thread, which does the switching, and the converting thread, which runs
    // the paint handler; hence the atomics.
    std::atomic<bool> on{false};
    std::atomic<int> paints{0}, closed{0}, paintsWhileOff{0};
    C.Events().OnPreviewPaint = [&](const TPreviewInfo& info) {
        if (!on) ++paintsWhileOff;
        TBitmap picture;
        EXPECT_TRUE(info.Picture->CopyTo(picture, 0, 0));
        EXPECT_EQ(picture.Width(), 160);
        ++paints;
        return true;
    };
    C.Events().OnPreviewClosed = [&] { ++closed; };
    C.PreviewInterval = 0;
    Prepare(in, Dir.File("out.avi"), {{"vcodec", "mpeg4"}});
    std::atomic<bool> done{false};
    std::thread run([&] {
        C.Transcode();
        done = true;
    });
    int switchedOff = 0;
    while (!done) {
        // The flag is raised before the hook is set and lowered only after the hook is cleared. A
        // paint that sees it down therefore means that SetPostHooks(0) returned while a paint was
        // still running or yet to come.
        on = true;
        C.SetPostHooks(phPreview);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        C.SetPostHooks(0);
        on = false;
        ++switchedOff;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // The conversion must have left its thread before its state is freed and the counters are
    // judged.
    run.join();
    C.FreeConversionState();
    EXPECT_TRUE(C.Finished());
    EXPECT_EQ(paintsWhileOff, 0);
    // Each switch-off reports exactly one close, including rounds without a paint and a last round
    // in which the run has already ended.
    EXPECT_EQ(closed, switchedOff);
    // 2 s at 25 pictures per second is the ceiling. There is no lower bound, since thread timing
    // decides how many frames meet an active hook.
    EXPECT_LE(paints, 50);
}

// ---- Outputs that cannot be written ----

TEST_F(TranscodeOutputTest, OutputInAFolderThatCannotHoldItIsNotCreated) {
    const std::string in = VideoInput();
    // Decided when the output is set: the folder is missing, or is a file.
    std::ofstream(Dir.File("plain.txt")) << "x";
    for (const std::string& out : {Dir.File("missing/out.avi"), Dir.File("plain.txt/out.avi")}) {
        C.ResetOptionState();
        ASSERT_TRUE(C.OpenInputFile(in));
        // A refused output gives -1 and must not remain registered, which the count of 0 below
        // confirms.
        EXPECT_EQ(C.OpenOutputFile(out, false), -1);
        EXPECT_EQ(C.LastErrMsg(), "Could not open '" + out + "'");
        EXPECT_EQ(C.nb_output_files(), 0);
        C.FreeConversionState();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A file system that cannot tell without a file being made (procfs): the run cannot create it.
    C.ResetOptionState();
    Prepare(in, "/proc/lumavid.avi", {});
    // Unlike the two folders above, this path passes preparation, so the same message has to come
    // from the run.
    EXPECT_EQ(FailedRun(), "Could not open '/proc/lumavid.avi'");
    EXPECT_FALSE(std::filesystem::exists("/proc/lumavid.avi"));
}

TEST_F(TranscodeOutputTest, FullDeviceEndsTheRunWithTheWriteErrorAndLeavesTheConverterReusable) {
    const std::string in = VideoInput();
    // Large pictures: the output buffer (256 KiB here) overflows long before the trailer.
    Prepare(in, "/dev/full",
            {{"f", "mpegts"}, {"vcodec", "mpeg2video"}, {"qscale", "1"}, {"s", "1280x720"}});
    // The device opens normally and fails each write with "no space left", so the error arises in
    // the middle of the run, from writing a packet. The device name has no extension, which is why
    // the format is given explicitly.
    EXPECT_EQ(FailedRun(), "av_interleaved_write_frame(): No space left on device");
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "not a file of ours to delete";

    C.ResetOptionState();
    EXPECT_TRUE(Convert(in, Dir.File("after.avi"), {{"vcodec", "mpeg4"}}));
    // A complete 25-frame file from the same converter shows that nothing of the failed run
    // lingers.
    EXPECT_EQ(FindSpan(ReadStreamSpans(Dir.File("after.avi")), AVMEDIA_TYPE_VIDEO)->Packets, 25);
}

// The muxer's own check refuses the header; its logged reason reaches the message.
TEST_F(TranscodeOutputTest, HeaderRefusedByTheMuxerNamesItsReason) {
    // Sound alone, because the PSP variant of MP4 demands one video and one audio stream.
    TMediaSpec spec;
    spec.Video = false;
    const std::string in = MakeInput("a.mka", spec);
    Prepare(in, Dir.File("out.mp4"), {{"f", "psp"}, {"acodec", "aac"}});
    // The message joins three parts: the run's own text with the output number, the text of the
    // returned error code and, in brackets, the line the muxer logged.
    EXPECT_EQ(FailedRun(), "Could not write header for output file #0 (incorrect codec parameters "
                           "?): Invalid argument (PSP mode need one video and one audio stream)");
}

// ---- Per-frame statistics ----

TEST_F(TranscodeOutputTest, StatisticsFileHasOneLinePerFrame) {
    const std::string in = VideoInput();
    const std::string stats = Dir.File("vstats.log");
    ASSERT_TRUE(Convert(in, Dir.File("out.avi"),
                        {{"vcodec", "mpeg4"}, {"psnr", ""}, {"vstats_file", stats}}));
    const std::vector<std::string> lines = ReadLines(stats);
    ASSERT_EQ(lines.size(), 25u);
    // The groups capture frame number, frame size in bytes, running size in kB, time and picture
    // type. The PSNR column is required by the pattern, so the conversion has to switch psnr on.
    const std::regex format(R"(frame= +(\d+) q= \d+\.\d PSNR= +\d+\.\d\d f_size= +(\d+) )"
                            R"(s_size= +(\d+)kB time= (\d+\.\d{3}) br= +\d+\.\dkbits/s )"
                            R"(avg_br= +\d+\.\dkbits/s type= ([IPB]))");
    int64_t total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, format)) << lines[i];
        EXPECT_EQ(std::stoi(m[1]), int(i) + 1);
        total += std::stoi(m[2]);
        // The running size is printed in whole kB, so it may be off by half a unit: 2600 bytes are
        // 2.54 kB and appear as 3.
        EXPECT_NEAR(std::stod(m[3]), total / 1024.0, 0.5001);
        // The time is where the frame ends, not where it starts: the first line says 0.040. The
        // tolerance is the rounding to three decimals.
        EXPECT_NEAR(std::stod(m[4]), double(i + 1) * 0.04, 0.0005);
        // Only the first picture's type is fixed, as nothing precedes it to predict from; the
        // encoder chooses the rest.
        if (i == 0) {
            EXPECT_EQ(m[5], "I");
        }
    }

    C.ResetOptionState();
    const std::string bad = Dir.File("missing/vstats.log");
    Prepare(in, Dir.File("out2.avi"), {{"vcodec", "mpeg4"}, {"vstats_file", bad}});
    // The statistics file is opened by the run and not during preparation, so the missing folder
    // is reported here.
    EXPECT_EQ(FailedRun(), "fopen fail: " + bad);
}

} // namespace
} // namespace lumavid::test

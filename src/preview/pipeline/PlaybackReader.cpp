// The reader thread: demultiplexes the file into the packet queues, carries out seeks and pauses
// network reading while paused.

#include "engine/runtime/FFmpegLogger.h"
#include "preview/pipeline/Playback.h"

#include <chrono>

namespace lumavid {

namespace {

constexpr int NodeBytes = 72; // counted per queued packet on top of its data

TQueuedPacket FlushMarker(int serial) {
    TQueuedPacket p;
    p.Flush = true;
    p.Serial = serial;
    return p;
}

} // namespace

TQueueLevels TPlayback::Levels() const {
    TQueueLevels q;
    q.HasAudio = FAudio.Open();
    q.HasVideo = FVideo.Open();
    q.HasSubtitles = FSubtitle.Open();
    q.AudioBytes = FAudio.Queue.Bytes();
    q.VideoBytes = FVideo.Queue.Bytes();
    q.SubtitleBytes = FSubtitle.Queue.Bytes();
    q.VideoPackets = FVideo.Queue.Count();
    q.SubtitlePackets = FSubtitle.Queue.Count();
    return q;
}

void TPlayback::ReaderLoop() {
    bool endQueued = false;
    while (!FAbort) {
        if (FPaused != FLastPaused) {
            FLastPaused = FPaused;
            FLastPaused ? FF.av_read_pause(FFormat.get()) : FF.av_read_play(FFormat.get());
        }
        bool seek;
        {
            std::lock_guard lock(FControlLock);
            seek = FSeekReq;
        }
        if (seek) {
            ExecuteSeek();
            endQueued = false;
            continue;
        }
        if (FEOF || ReaderHasEnough(Levels())) {
            if (FEOF && !endQueued) {
                QueueEndOfInput();
                endQueued = true;
            }
            std::unique_lock lock(FControlLock);
            FControlCond.wait_for(lock, std::chrono::milliseconds(10),
                                  [&] { return FAbort || FSeekReq; });
            continue;
        }
        TPacketPtr packet(FF.av_packet_alloc());
        if (!packet) break;
        FReading = true;
        const int r = FF.av_read_frame(FFormat.get(), packet.get());
        FReading = false;
        if (FAbort) break;
        if (r >= 0) {
            RoutePacket(std::move(packet));
            continue;
        }
        AVIOContext* pb = FFormat->pb;
        if (!FIsImage2 && !FErrorEOF) {
            FErrorEOF = true;
            GlobalLogger().Log(this, llError, "%s: error or end of file", FFileName.c_str());
        }
        // The end of the input, or an input that cannot be read on: play what was read.
        if (r == AVERROR_EOF || !pb || FF.avio_feof(pb) || pb->error) {
            FEOF = true;
            continue;
        }
        std::unique_lock lock(FControlLock);
        FControlCond.wait_for(lock, std::chrono::milliseconds(100), [&] { return FAbort.load(); });
    }
}

void TPlayback::RoutePacket(TPacketPtr packet) {
    TStreamComponent* c = nullptr;
    for (TStreamComponent* s : {&FAudio, &FVideo, &FSubtitle})
        if (s->Open() && packet->stream_index == s->Index) c = s;
    if (c == nullptr) return;
    const std::int64_t bytes = packet->size + NodeBytes;
    c->Queue.Put({std::move(packet), false, FSerial}, bytes);
}

// Empty packets ask the decoders to hand out the pictures and samples they still hold.
void TPlayback::QueueEndOfInput() {
    for (TStreamComponent* c : {&FAudio, &FVideo}) {
        if (!c->Open()) continue;
        TPacketPtr empty(FF.av_packet_alloc());
        if (!empty) continue;
        empty->stream_index = c->Index;
        c->Queue.Put({std::move(empty), false, FSerial}, NodeBytes);
    }
}

// The ranged seek first, then the plain seeks with the same and with the other direction. A
// successful seek starts a new serial: queues are flushed and given the flush marker. While
// paused, one picture of the new serial is decoded and shown.
void TPlayback::ExecuteSeek() {
    std::int64_t target, rel;
    unsigned request;
    {
        std::lock_guard lock(FControlLock);
        target = FSeekPos;
        rel = FSeekRel;
        request = FSeekRequest;
    }
    const std::int64_t least = rel > 0 ? target - rel + 2 : INT64_MIN;
    const std::int64_t most = rel < 0 ? target - rel - 2 : INT64_MAX;
    AVFormatContext* ic = FFormat.get();
    int r = FF.avformat_seek_file(ic, -1, least, target, most, 0);
    if (r < 0) r = FF.av_seek_frame(ic, -1, target, 0);
    if (r < 0) r = FF.av_seek_frame(ic, -1, target, AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
        GlobalLogger().Log(this, llError, "%s: error while seeking", FFileName.c_str());
        std::lock_guard lock(FPictLock);
        FPictReady = true;
        FPictCond.notify_all();
    } else {
        FSeekTarget = rel > 0 ? -1.0 : double(target) / AV_TIME_BASE;
        const int serial = ++FSerial;
        for (TStreamComponent* c : {&FAudio, &FVideo, &FSubtitle})
            if (c->Open()) c->Queue.Reset(FlushMarker(serial));
        FPictures.Flush();
        if (FPaused) FStep = true; // the picture at the new place is shown
        FEOF = false;
        FErrorEOF = false;
        if (ic->pb) ic->pb->eof_reached = 0;
        {
            std::lock_guard lock(FClockLock);
            FExternalClock.Invalidate();
        }
    }
    {
        std::lock_guard lock(FControlLock);
        FSeekReq = FSeekRequest != request; // a newer place asked for meanwhile comes next
    }
    WakeDisplay();
}

} // namespace lumavid

#pragma once

// One opened file playing: the reader thread fills three packet queues; the video and subtitle
// threads decode into the picture queue (one slot) and the subtitle queue (four slots); SDL's
// audio thread decodes audio in its callback; the display thread shows each picture when its time
// has come and sends position and state notifications. Internal to the player.
//
// Threads and their fields: the creating thread runs Open, the control calls and the destructor;
// fields marked [reader], [video], [audio], [subtitle] or [display] belong to that thread alone
// after Open; the rest are atomics, queues, or guarded by the lock named beside them.

#include "engine/picture/RGBConvert.h"
#include "engine/runtime/AVResources.h"
#include "engine/runtime/EntryPoints.h"
#include "preview/pipeline/BoundedQueue.h"
#include "preview/pipeline/Player.h"
#include "preview/pipeline/Waveform.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace lumavid {

// A packet queue item: a packet (an empty one asks the decoder to drain), or the flush marker
// that starts a new serial after a seek.
struct TQueuedPacket {
    TPacketPtr Packet;
    bool Flush = false;
    int Serial = 0;
};
using TPacketQueue = TBoundedQueue<TQueuedPacket>;

// A decoded picture waiting for the display.
struct TQueuedPicture {
    TFramePtr Frame;                 // the decoded frame (for CurrentFrame)
    std::shared_ptr<TBitmap> Bitmap; // scaled for the display
    double Aspect = 1;
    double Pts = 0;     // seconds
    bool Flush = false; // first picture after a seek
    int Serial = 0;
};

// A decoded subtitle: bitmap parts in the video's pixel coordinates (BGRA, straight alpha) and
// text lines.
struct TSubtitleImage {
    int X = 0, Y = 0, Width = 0, Height = 0;
    std::vector<std::uint8_t> BGRA;
};
struct TQueuedSubtitle {
    double Start = 0, End = 0; // seconds
    std::vector<TSubtitleImage> Images;
    std::vector<std::string> Lines;
    int Serial = 0;
};

// One opened decoder with its packet queue.
struct TStreamComponent {
    int Index = -1;
    AVStream* Stream = nullptr;
    TCodecContextPtr Codec; // reset under the codec lock
    TPacketQueue Queue{TPacketQueue::NoItemLimit, MaxQueuedBytes};
    bool Open() const { return Index >= 0; }
};

class TPlayback {
public:
    TPlayback(TPlayerEvents& events, TNotificationRing& ring, const TPlayerSettings& settings,
              TDisplaySize& displaySize);
    // Aborts every queue and thread, waits for them and closes the decoders and the file.
    ~TPlayback();
    TPlayback(const TPlayback&) = delete;
    TPlayback& operator=(const TPlayback&) = delete;

    // Opens the file and its components and starts the threads; false with error set.
    bool Open(const std::string& fileName, bool paused, std::string& error);

    void SetPaused(bool paused);
    bool Paused() const { return FPaused; }
    void Step();
    // Waits up to timeout for the first picture after an open or a seek.
    void WaitForPicture(std::chrono::milliseconds timeout);
    void Seek(std::int64_t pts);
    std::int64_t Duration() const { return FDuration; }
    int FrameWidth() const;
    int FrameHeight() const;
    bool IsImageSequence() const { return FIsImage2; }
    TBitmap CurrentFrame(std::int64_t& pts);

    void PushState(TPlayState state);

private:
    // Playback.cpp: opening and closing.
    bool OpenInput(const std::string& fileName, std::string& error);
    void ChooseStreams(int chosen[AVMEDIA_TYPE_NB]);
    bool OpenComponent(int index);
    void CloseComponent(TStreamComponent& c);
    void StartThreads();
    void AbortAll();
    static int InterruptCallback(void* opaque);

    // PlaybackReader.cpp [reader].
    void ReaderLoop();
    void ExecuteSeek();
    void QueueEndOfInput();
    void RoutePacket(TPacketPtr packet);
    TQueueLevels Levels() const;

    // PlaybackVideo.cpp [video].
    void VideoLoop();
    bool DecodeVideoPacket(const AVPacket* packet, int serial);
    bool ShowDecoded(TFramePtr frame, double pts, int serial);
    bool QueuePicture(TFramePtr frame, double pts, int serial);
    std::shared_ptr<TBitmap> ScalePicture(const AVFrame& frame, double aspect);
    bool WaitWhilePaused();

    // PlaybackAudio.cpp [audio].
    bool OpenAudioDevice(std::string& error);
    static void AudioCallback(void* opaque, std::uint8_t* stream, int len);
    void FillAudio(std::uint8_t* stream, int len);
    int DecodeAudioFrame();
    int ConvertAudioFrame(const AVFrame& frame);
    int SynchronizeAudio(int bytes);

    // PlaybackSubtitle.cpp [subtitle].
    void SubtitleLoop();
    void QueueSubtitle(const AVSubtitle& sub, double pts, int serial);

    // PlaybackDisplay.cpp [display].
    void DisplayLoop();
    double Refresh();
    double ShowPicture(TQueuedPicture& picture);
    void ShowWaveform();
    void UpdateSubtitles(double pts);
    void DrawSubtitles(TBitmap& bitmap, const AVFrame& frame, double pts,
                       std::vector<std::string>& lines);
    void CheckPositionAndEnd();
    // The master clock at now, FClockLock held; none while it has not started.
    std::optional<double> MasterClockLocked(double now) const;
    std::optional<double> VideoClockLocked(double now) const;
    void WakeDisplay();

    static double Now();

    TPlayerEvents& FEvents;
    TNotificationRing& FRing;
    const TPlayerSettings FSettings;
    TDisplaySize& FDisplaySize;

    TInputFormatContextPtr FFormat;
    std::string FFileName;
    std::int64_t FStartTime = 0;      // µs
    std::int64_t FDuration = -1;      // µs
    std::int64_t FAudioDuration = -1; // µs
    bool FIsImage2 = false;
    TAVSyncType FSyncType = AV_SYNC_AUDIO_MASTER;

    std::atomic<bool> FAbort{false};
    std::atomic<bool> FPaused{false};
    std::atomic<bool> FStep{false};
    std::atomic<int> FSerial{0};

    // Seek request, guarded by FControlLock; the reader waits on FControlCond.
    std::mutex FControlLock;
    std::condition_variable FControlCond;
    bool FSeekReq = false;
    std::int64_t FSeekPos = 0;
    std::int64_t FSeekRel = 0;
    unsigned FSeekRequest = 0; // counts the requests, so that one made during a seek is kept
    // Seconds (stream time) of the place the last seek went to; the pictures before it are
    // decoded but not shown. Set by the reader before the seek's serial starts.
    std::atomic<double> FSeekTarget{-1};
    bool FLastPaused = false;      // [reader]
    std::atomic<bool> FEOF{false}; // set by the reader at the end of the input
    std::atomic<bool> FReading{false};
    bool FErrorEOF = false; // [reader]

    TStreamComponent FAudio, FVideo, FSubtitle;
    TBoundedQueue<TQueuedPicture> FPictures{1};
    TBoundedQueue<TQueuedSubtitle> FSubtitles{4};

    // Picture decoded since the last open or seek.
    std::mutex FPictLock;
    std::condition_variable FPictCond;
    bool FPictReady = false;

    // [video]
    double FVideoClock = 0;
    bool FFrameFlush = false;
    TSwsContextPtr FScaler;
    std::atomic<int> FVideoDrainedSerial{-1};
    // The last picture before a seek's place, shown when the input ends before the place.
    TFramePtr FSkippedFrame;
    double FSkippedPts = 0;
    int FSkippedSerial = -1;

    // [audio]
    std::uint32_t FAudioDevice = 0;
    int FDeviceRate = 0, FDeviceChannels = 0;
    TFramePtr FAudioFrame;
    TSwrContextPtr FResampler;
    int FResamplerRate = 0, FResamplerFormat = -1;
    AVChannelLayout FResamplerLayout{};
    std::vector<std::uint8_t> FAudioBuf;
    int FAudioBufIndex = 0;
    double FAudioPts = 0; // time just past the decoded data
    int FAudioSerial = 0;
    std::optional<TAudioDrift> FDrift;
    std::atomic<int> FAudioDrainedSerial{-1};
    std::atomic<bool> FAudioBufEmpty{true};
    // With video, the audio starts with the first picture (or after AudioHold at the latest).
    std::atomic<bool> FPictureShown{false};
    double FAudioHoldUntil = 0;

    // Clocks, guarded by FClockLock.
    mutable std::mutex FClockLock;
    TClock FAudioClock;
    TClock FExternalClock;
    double FVideoCurrentPts = 0;
    double FVideoCurrentPtsTime = 0;
    bool FHaveVideoPts = false;
    int FVideoPtsSerial = 0;
    double FFrameTimerShift = 0; // time spent paused, not yet added to the frame timer

    // [display]
    TFrameTimer FFrameTimer;
    std::optional<TQueuedSubtitle> FSubCurrent, FSubNext;
    std::int64_t FLastPosition = -1;
    int FPositionSerial = 0; // the seek serial FLastPosition was reported under
    int FDisplaySerial = 0;
    bool FEndReported = false;
    std::mutex FWakeLock;
    std::condition_variable FWakeCond;
    bool FWake = false;

    TWaveform FWaveform;

    // The picture on screen, guarded by FShownLock (for CurrentFrame).
    std::mutex FShownLock;
    TFramePtr FShownFrame;
    double FShownPts = 0;
    TRGBConvertContext FSnapshot;

    std::thread FReaderThread, FVideoThread, FSubtitleThread, FDisplayThread;
};

} // namespace lumavid

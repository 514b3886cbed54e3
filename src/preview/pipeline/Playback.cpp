/*
 * Opens a media file for playing, starts the threads that read, decode and show it, and passes the
 * caller's requests on to them. Open runs in a fixed order: container, choice of streams,
 * decoders, sync type, threads. After that the control methods mostly just change shared state,
 * under the lock belonging to it where there is one, and wake the threads through condition
 * variables. FAbort ends everything: it breaks off blocking file access, and the destructor relies
 * on that to join the threads before it frees what they use.
 */
#include "preview/pipeline/Playback.h"

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/CodecLock.h"
#include "engine/runtime/FFmpegLogger.h"
#include "preview/pipeline/HeaderFacts.h"

#include <chrono>

namespace lumavid {

namespace {

constexpr double AudioHold = 0.5; // seconds the audio waits at most for the first picture

} // namespace

TPlayback::TPlayback(TPlayerEvents& events, TNotificationRing& ring,
                     const TPlayerSettings& settings, TDisplaySize& displaySize)
    : FEvents(events), FRing(ring), FSettings(settings), FDisplaySize(displaySize) {}

// Seconds on a steady clock, so a change of the system time does not disturb the schedule; only
// differences between two values mean anything.
double TPlayback::Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// libavformat calls this during blocking operations; a 1 makes them give up, so a reader stuck in
// a slow read can still be joined.
int TPlayback::InterruptCallback(void* opaque) {
    return static_cast<TPlayback*>(opaque)->FAbort.load() ? 1 : 0;
}

// Teardown order: everything is woken first, the audio device is closed (which waits for a
// callback under way), then the threads end, and only then are decoders and the file closed.
TPlayback::~TPlayback() {
    AbortAll();
    if (FAudioDevice != 0) {
        FF.SDL_CloseAudioDevice(FAudioDevice);
        FF.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Threads that were never started, as after a failed Open, are not joinable and are passed
    // over.
    for (std::thread* t : {&FReaderThread, &FVideoThread, &FSubtitleThread, &FDisplayThread})
        if (t->joinable()) t->join();
    for (TStreamComponent* c : {&FAudio, &FVideo, &FSubtitle})
        CloseComponent(*c);
    {
        std::lock_guard lock(FShownLock);
        FShownFrame.reset();
        FSnapshot.Reset();
    }
    FFormat.reset();
}

void TPlayback::AbortAll() {
    // Set before anything is woken, so that a woken thread finds it true.
    FAbort = true;
    for (TStreamComponent* c : {&FAudio, &FVideo, &FSubtitle})
        c->Queue.Abort();
    FPictures.Abort();
    FSubtitles.Abort();
    { std::lock_guard lock(FControlLock); }
    // Passing through FControlLock first closes a gap: a thread that tested FAbort under that lock
    // just before it was set is already waiting by now, and the notification reaches it.
    FControlCond.notify_all();
    WakeDisplay();
}

// The decoder is freed under the codec lock, as it was opened. The stream belongs to FFormat, so
// only the pointer is cleared.
void TPlayback::CloseComponent(TStreamComponent& c) {
    if (c.Codec) {
        TCodecLockGuard guard;
        c.Codec.reset();
    }
    c.Index = -1;
    c.Stream = nullptr;
}

bool TPlayback::Open(const std::string& fileName, bool paused, std::string& error) {
    FFileName = fileName;
    FPaused = paused;
    FStep = paused; // the first picture is shown even when opening paused
    FLastPaused = false;
    if (!OpenInput(fileName, error)) return false;

    int chosen[AVMEDIA_TYPE_NB];
    ChooseStreams(chosen);
    if (chosen[AVMEDIA_TYPE_AUDIO] >= 0) OpenComponent(chosen[AVMEDIA_TYPE_AUDIO]);
    if (chosen[AVMEDIA_TYPE_VIDEO] >= 0) OpenComponent(chosen[AVMEDIA_TYPE_VIDEO]);
    // Subtitles are opened only once the video decoder is, hence the order of these calls.
    if (chosen[AVMEDIA_TYPE_SUBTITLE] >= 0 && FVideo.Open())
        OpenComponent(chosen[AVMEDIA_TYPE_SUBTITLE]);
    // One stream that fails to open is tolerated as long as sound or pictures remain.
    if (!FAudio.Open() && !FVideo.Open()) {
        error = fileName + ": could not open codecs, no stream to play.";
        GlobalLogger().Log(this, llError, error);
        return false;
    }
    FSyncType = EffectiveSyncType(FSettings.av_sync_type, FAudio.Open(), FVideo.Open());
    if (!FVideo.Open()) FWaveform.SetChannels(FDeviceChannels);
    StartThreads();
    return true;
}

bool TPlayback::OpenInput(const std::string& fileName, std::string& error) {
    AVFormatContext* ic = FF.avformat_alloc_context();
    if (ic == nullptr) {
        error = "av_mallocz() failed.";
        return false;
    }
    // Installed before the open, so that opening can be interrupted as well.
    ic->interrupt_callback.callback = &TPlayback::InterruptCallback;
    ic->interrupt_callback.opaque = this;
    const int r = FF.avformat_open_input(&ic, fileName.c_str(), nullptr, nullptr);
    if (r < 0) { // the context was freed by the failed open
        error = OpenErrorText(fileName, r);
        GlobalLogger().Log(this, llError, error);
        return false;
    }
    // From here FFormat owns the context, and the failure below need not free it.
    FFormat.reset(ic);
    int found = 0;
    if (!HeaderDescribesStreams(*ic)) {
        TCodecLockGuard guard;
        found = FF.avformat_find_stream_info(ic, nullptr);
    }
    if (found < 0) {
        error = fileName + ": could not find codec parameters";
        GlobalLogger().Log(this, llError, error);
        return false;
    }
    if (ic->pb) ic->pb->eof_reached = 0;
    FIsImage2 = ic->iformat && std::string(ic->iformat->name) == "image2";
    // Both times are in microseconds. An unknown start counts as 0, an unknown duration as -1,
    // which Seek takes as no upper limit.
    FStartTime = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    FDuration = ic->duration != AV_NOPTS_VALUE ? ic->duration : -1;
    return true;
}

// A counter of n picks the (n+1)-th stream of its kind; a cover picture is not a video to play.
void TPlayback::ChooseStreams(int chosen[AVMEDIA_TYPE_NB]) {
    for (int t = 0; t < AVMEDIA_TYPE_NB; ++t)
        chosen[t] = -1;
    const bool noVideo = FSettings.DisableVideo || FSettings.DisableDisplay;
    int wanted[AVMEDIA_TYPE_NB] = {};
    wanted[AVMEDIA_TYPE_VIDEO] = noVideo ? -1 : FSettings.wanted_video_stream;
    wanted[AVMEDIA_TYPE_AUDIO] = FSettings.DisableAudio ? -1 : FSettings.wanted_audio_stream;
    wanted[AVMEDIA_TYPE_SUBTITLE] = noVideo ? -1 : FSettings.wanted_subtitle_stream;
    for (unsigned i = 0; i < FFormat->nb_streams; ++i) {
        AVStream* st = FFormat->streams[i];
        // Every stream starts out discarded; OpenComponent turns on the ones that are played.
        st->discard = AVDISCARD_ALL;
        const int type = st->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO &&
            type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        if (type == AVMEDIA_TYPE_VIDEO && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
        // Counts down per kind: with 1 wanted, the first stream lowers it to 0, the second finds 0
        // and is chosen, and the counter ends at -1. A kind set to -1 from the start is never
        // chosen.
        if (wanted[type] == 0 && chosen[type] < 0) chosen[type] = int(i);
        if (wanted[type] >= 0) --wanted[type];
    }
}

bool TPlayback::OpenComponent(int index) {
    AVStream* st = FFormat->streams[index];
    const AVCodec* decoder = FF.avcodec_find_decoder(st->codecpar->codec_id);
    TCodecContextPtr codec(decoder ? FF.avcodec_alloc_context3(decoder) : nullptr);
    bool opened = codec && FF.avcodec_parameters_to_context(codec.get(), st->codecpar) >= 0;
    if (opened) {
        codec->pkt_timebase = st->time_base;
        codec->workaround_bugs = 1;
        codec->error_concealment = 3;
        TCodecLockGuard guard;
        opened = FF.avcodec_open2(codec.get(), decoder, nullptr) >= 0;
    }
    if (!opened) {
        GlobalLogger().Log(this, llError, "avcodec_open() failed.");
        if (codec) {
            // Freed here explicitly so that the release happens under the codec lock, not later
            // when the pointer goes out of scope.
            TCodecLockGuard guard;
            codec.reset();
        }
        return false;
    }
    TStreamComponent* c = nullptr;
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        c = &FAudio;
        break;
    case AVMEDIA_TYPE_VIDEO:
        c = &FVideo;
        break;
    default:
        c = &FSubtitle;
        break;
    }
    c->Index = index;
    c->Stream = st;
    c->Codec = std::move(codec);
    if (c == &FAudio) {
        std::string error;
        if (!OpenAudioDevice(error)) {
            GlobalLogger().Log(this, llError, "SDL_OpenAudio() failed: " + error);
            // Without a device the sound cannot be played, so its decoder is closed again and the
            // stream stays discarded.
            CloseComponent(*c);
            return false;
        }
        FAudioDuration = st->duration != AV_NOPTS_VALUE
                             ? FF.av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q)
                             : -1;
    }
    st->discard = AVDISCARD_DEFAULT;
    return true;
}

void TPlayback::StartThreads() {
    // The timers are set before the threads that may read them exist. The audio device starts
    // last, since SDL opens it paused and its callback runs only after the final call here.
    const double now = Now();
    FFrameTimer.Reset(now);
    FAudioHoldUntil = now + AudioHold;
    FReaderThread = std::thread(&TPlayback::ReaderLoop, this);
    if (FVideo.Open()) FVideoThread = std::thread(&TPlayback::VideoLoop, this);
    if (FSubtitle.Open()) FSubtitleThread = std::thread(&TPlayback::SubtitleLoop, this);
    FDisplayThread = std::thread(&TPlayback::DisplayLoop, this);
    if (FAudioDevice != 0) FF.SDL_PauseAudioDevice(FAudioDevice, 0);
}

int TPlayback::FrameWidth() const {
    return FVideo.Open() ? FVideo.Codec->width : -1;
}

int TPlayback::FrameHeight() const {
    return FVideo.Open() ? FVideo.Codec->height : -1;
}

void TPlayback::PushState(TPlayState state) {
    if (FRing.Push({TPlayerNotification::nkState, state})) FEvents.OnNotificationsPending();
}

// Pausing freezes the clocks; resuming moves the picture schedule on by the time spent paused.
void TPlayback::SetPaused(bool paused) {
    const double now = Now();
    {
        std::lock_guard lock(FClockLock);
        // Only a real change from paused to running moves the schedule; a repeated resume adds
        // nothing. Last set at 10.0 and resumed at 14.5, the shift grows by 4.5 seconds.
        if (!paused && FPaused) {
            FFrameTimerShift += now - FVideoCurrentPtsTime;
            FVideoCurrentPtsTime = now;
        }
        FAudioClock.SetPaused(paused, now);
        FExternalClock.SetPaused(paused, now);
        FPaused = paused;
    }
    // A step still pending is dropped, whichever way the state changes.
    FStep = false;
    FControlCond.notify_all();
    WakeDisplay();
}

void TPlayback::Step() {
    FStep = true;
    FControlCond.notify_all();
}

void TPlayback::WaitForPicture(std::chrono::milliseconds timeout) {
    if (!FVideo.Open()) return;
    std::unique_lock lock(FPictLock);
    // Returns on a picture, an abort or the timeout, and does not tell the caller which.
    FPictCond.wait_for(lock, timeout, [&] { return FPictReady || FAbort; });
}

// A request while another is pending is ignored. The reader carries it out.
void TPlayback::Seek(std::int64_t pts) {
    // pts counts from the start of the file, while FSeekPos is on the container's clock. With a
    // duration of 60000000 and a start of 1400000, a request for 70000000 is cut to 60000000 and
    // stored as 61400000.
    if (FDuration > 0) pts = std::min(pts, FDuration);
    pts = std::max<std::int64_t>(pts, 0);
    {
        // A request that comes while another waits replaces it: a dragged slider ends where it
        // was let go.
        std::lock_guard lock(FControlLock);
        FSeekPos = pts + FStartTime;
        FSeekRel = pts <= 0 ? 1 : 0;
        FSeekReq = true;
        ++FSeekRequest;
    }
    {
        std::lock_guard lock(FPictLock);
        // Keeps a following WaitForPicture from returning at once on the strength of a picture
        // from before the seek.
        FPictReady = false;
    }
    FControlCond.notify_all();
}

TBitmap TPlayback::CurrentFrame(std::int64_t& pts) {
    std::lock_guard lock(FShownLock);
    // Stays -1, with an empty bitmap, when no picture has been shown or the conversion fails.
    pts = -1;
    if (!FShownFrame) return {};
    const AVFrame& f = *FShownFrame;
    TPicturePlanes planes;
    for (int i = 0; i < 4; ++i) {
        planes.data[i] = f.data[i];
        planes.linesize[i] = f.linesize[i];
    }
    if (!FSnapshot.ConvertToBitmap(planes, AVPixelFormat(f.format), f.height, f.width)) return {};
    // Seconds on the container's clock become microseconds from the file's start: 3.5 with a start
    // of 1400000 gives 2100000.
    pts = std::int64_t(FShownPts * 1000000) - FStartTime;
    return *FSnapshot.Bitmap();
}

void TPlayback::WakeDisplay() {
    {
        std::lock_guard lock(FWakeLock);
        // The flag keeps a wake-up that comes while nobody is waiting from being lost.
        FWake = true;
    }
    FWakeCond.notify_all();
}

} // namespace lumavid

#include "preview/pipeline/Player.h"

#include "engine/runtime/FFmpegLoader.h"
#include "engine/runtime/FFmpegLogger.h"
#include "engine/runtime/MainThread.h"
#include "preview/pipeline/Playback.h"

#include <chrono>
#include <thread>

namespace lumavid {

namespace {

constexpr auto PauseWait = std::chrono::milliseconds(250);

// Ends a playback. Its threads may be handing a log line to the main thread while it waits for
// them: on the main thread, the playback is destroyed on a helper thread while the main thread
// keeps serving those hand-overs (which may call the player again: it no longer holds this
// playback by then).
void Destroy(std::unique_ptr<TPlayback> playback) {
    if (MainThreadDispatcher() == nullptr || !IsMainThread()) {
        playback.reset();
        return;
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
        playback.reset();
        done = true;
    });
    while (!done) {
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
}

} // namespace

TPlayer::TPlayer(TPlayerEvents& events) : FEvents(events) {}

TPlayer::~TPlayer() {
    Stop();
}

bool TPlayer::LoadAVLib(const std::string& path) {
    GlobalLoader().SetLibraryPath(path);
    if (GlobalLoader().Load(PlayerLibraries)) return true;
    FLastErrMsg = GlobalLoader().LastErrMsg();
    return false;
}

bool TPlayer::AVLibLoaded() const {
    return GlobalLoader().Loaded(PlayerLibraries);
}

bool TPlayer::Open(const std::string& fileName, bool paused) {
    if (!AVLibLoaded()) {
        FLastErrMsg = "libav or libsdl not loaded.";
        GlobalLogger().Log(this, llError, FLastErrMsg);
        return false;
    }
    Stop();
    auto playback = std::make_unique<TPlayback>(FEvents, FRing, Settings, FDisplaySize);
    std::string error;
    if (!playback->Open(fileName, paused, error)) {
        FLastErrMsg = error;
        Destroy(std::move(playback));
        return false;
    }
    Stop(); // another Open ran while this one served the main thread's hand-overs
    FPlayback = std::move(playback);
    FFileName = fileName;
    FEvents.OnFileOpen(FPlayback->IsImageSequence() ? 0 : FPlayback->Duration(),
                       FPlayback->FrameWidth(), FPlayback->FrameHeight());
    return true;
}

void TPlayer::Stop() {
    if (!FPlayback) return;
    Destroy(std::move(FPlayback));
    if (FRing.Push({TPlayerNotification::nkState, psStop})) FEvents.OnNotificationsPending();
}

void TPlayer::Pause() {
    if (!Paused()) TogglePause();
}

void TPlayer::Resume() {
    if (Paused()) TogglePause();
}

bool TPlayer::Paused() const {
    return FPlayback && FPlayback->Paused();
}

// Pausing right after an open or a seek first lets its picture arrive, so that it stays shown
// (a bounded wait that serves nothing, so the player cannot be re-entered meanwhile).
void TPlayer::TogglePause() {
    if (!FPlayback) return;
    const bool pause = !FPlayback->Paused();
    if (pause) FPlayback->WaitForPicture(PauseWait);
    FPlayback->SetPaused(pause);
    FPlayback->PushState(pause ? psPause : psResume);
}

void TPlayer::StepToNextFrame() {
    if (!FPlayback) return;
    if (!FPlayback->Paused()) FPlayback->SetPaused(true);
    FPlayback->Step();
    FPlayback->PushState(psStep);
}

void TPlayer::Seek(std::int64_t pts) {
    if (FPlayback) FPlayback->Seek(pts);
}

TBitmap TPlayer::CurrentFrame(std::int64_t& pts) const {
    pts = -1;
    return FPlayback ? FPlayback->CurrentFrame(pts) : TBitmap{};
}

bool TPlayer::TakeNotification(TPlayerNotification& out) {
    if (!FRing.Take(out)) return false;
    if (out.Kind == TPlayerNotification::nkState) FPlayState = TPlayState(out.Value);
    return true;
}

std::int64_t TPlayer::Duration() const {
    return FPlayback ? FPlayback->Duration() : -1;
}

} // namespace lumavid

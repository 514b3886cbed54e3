#include "preview/widget/PreviewPlayer.h"

#include "preview/pipeline/Player.h"
#include "preview/widget/PlayerPanel.h"

#include <QMetaObject>

namespace lumavid {

// The player's calls, from its threads, turned into queued calls on the UI thread. Queued calls
// still pending when the TPreviewPlayer goes are dropped by Qt.
class TPreviewPlayer::TEvents : public TPlayerEvents {
public:
    explicit TEvents(TPreviewPlayer& owner) : FOwner(owner) {}

    void OnFileOpen(std::int64_t duration, int frameWidth, int frameHeight) override {
        emit FOwner.FileOpen(duration, frameWidth, frameHeight);
    }
    void OnNotificationsPending() override {
        QMetaObject::invokeMethod(
            &FOwner, [o = &FOwner] { o->DeliverNotifications(); }, Qt::QueuedConnection);
    }
    void OnPicture(TPreviewPicture picture) override {
        std::lock_guard lock(FOwner.FPictureLock);
        FOwner.FPendingPicture = std::move(picture);
        if (FOwner.FPicturePosted) return;
        FOwner.FPicturePosted = true;
        QMetaObject::invokeMethod(
            &FOwner, [o = &FOwner] { o->DeliverPicture(); }, Qt::QueuedConnection);
    }

private:
    TPreviewPlayer& FOwner;
};

TPreviewPlayer::TPreviewPlayer(TPlayerPanel* panel, QObject* parent)
    : QObject(parent), FPanel(panel), FEvents(std::make_unique<TEvents>(*this)),
      FPlayer(std::make_unique<TPlayer>(*FEvents)) {
    qRegisterMetaType<lumavid::TPlayState>("lumavid::TPlayState");
    const auto resized = [this](QSize size) {
        FPlayer->DisplaySize().Width = size.width();
        FPlayer->DisplaySize().Height = size.height();
    };
    resized(panel->size());
    connect(panel, &TPlayerPanel::DisplayResized, this, resized);
}

// The player is stopped while it is still reachable: stopping serves the main thread's queue,
// which may deliver this object's pending notifications and pictures.
TPreviewPlayer::~TPreviewPlayer() {
    FPlayer->Stop();
    FPlayer.reset();
}

bool TPreviewPlayer::LoadAVLib(const QString& path) {
    return FPlayer->LoadAVLib(path.toStdString());
}

bool TPreviewPlayer::AVLibLoaded() const {
    return FPlayer->AVLibLoaded();
}

bool TPreviewPlayer::Open(const QString& fileName, bool paused) {
    return FPlayer->Open(fileName.toStdString(), paused);
}

// After the player's threads ended, a picture they left behind is not drawn any more.
void TPreviewPlayer::Stop() {
    FPlayer->Stop();
    std::lock_guard lock(FPictureLock);
    FPendingPicture.reset();
}

bool TPreviewPlayer::IsOpen() const {
    return FPlayer->IsOpen();
}

void TPreviewPlayer::Pause() {
    FPlayer->Pause();
}

void TPreviewPlayer::Resume() {
    FPlayer->Resume();
}

void TPreviewPlayer::TogglePause() {
    FPlayer->TogglePause();
}

void TPreviewPlayer::StepToNextFrame() {
    FPlayer->StepToNextFrame();
}

bool TPreviewPlayer::Paused() const {
    return FPlayer->Paused();
}

void TPreviewPlayer::Seek(qint64 pts) {
    FPlayer->Seek(pts);
}

TPlayState TPreviewPlayer::PlayState() const {
    return FPlayer->PlayState();
}

QString TPreviewPlayer::LastErrMsg() const {
    return QString::fromStdString(FPlayer->LastErrMsg());
}

TBitmap TPreviewPlayer::CurrentFrame(qint64& pts) const {
    std::int64_t value = -1;
    TBitmap bitmap = FPlayer->CurrentFrame(value);
    pts = value;
    return bitmap;
}

void TPreviewPlayer::DeliverNotifications() {
    if (!FPlayer) return; // delivered while the player is being destroyed
    TPlayerNotification n;
    while (FPlayer->TakeNotification(n)) {
        if (n.Kind == TPlayerNotification::nkPosition)
            emit Position(n.Value);
        else
            emit StateChanged(TPlayState(n.Value));
    }
}

void TPreviewPlayer::DeliverPicture() {
    std::optional<TPreviewPicture> picture;
    {
        std::lock_guard lock(FPictureLock);
        picture.swap(FPendingPicture);
        FPicturePosted = false;
    }
    if (picture) FPanel->SetPicture(std::move(*picture));
}

} // namespace lumavid

#pragma once

#include "preview/pipeline/PlayerTypes.h"

#include <QObject>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace lumavid {

class TPlayer;
class TPlayerPanel;

// The preview player for the GUI: plays into a TPlayerPanel and delivers the player's
// notifications as signals on the UI thread (a slow receiver sees only the latest position).
// UI thread only.
class TPreviewPlayer : public QObject {
    Q_OBJECT
public:
    explicit TPreviewPlayer(TPlayerPanel* panel, QObject* parent = nullptr);
    ~TPreviewPlayer() override; // stops playback

    bool LoadAVLib(const QString& path);
    bool AVLibLoaded() const;
    bool Open(const QString& fileName, bool paused);
    void Stop();
    bool IsOpen() const;
    void Pause();
    void Resume();
    void TogglePause();
    void StepToNextFrame();
    bool Paused() const;
    // Absolute seek, µs from the file start.
    void Seek(qint64 pts);
    TPlayState PlayState() const;
    QString LastErrMsg() const;
    // The picture on screen at the video's size as the engine's 24-bit bitmap, and its time (µs);
    // empty and -1 without one.
    TBitmap CurrentFrame(qint64& pts) const;

    // Free for the owner's use (the main window keeps 1 while a playable file is open).
    int Tag = 0;

signals:
    void FileOpen(qint64 duration, int frameWidth, int frameHeight);
    void Position(qint64 pts);
    void StateChanged(lumavid::TPlayState state);

private:
    class TEvents;
    void DeliverNotifications();
    void DeliverPicture();

    TPlayerPanel* FPanel;
    std::unique_ptr<TEvents> FEvents;
    std::unique_ptr<TPlayer> FPlayer;
    std::mutex FPictureLock; // guards the two fields below (written by the display thread)
    std::optional<TPreviewPicture> FPendingPicture;
    bool FPicturePosted = false;
};

} // namespace lumavid

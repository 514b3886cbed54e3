#pragma once

#include <QGroupBox>

class QLabel;
class QSlider;
class QToolButton;

namespace lumavid {

// The main window's preview player group: the picture area (the placeholder until a file shows,
// then the player's panel), the position slider, the time text, the play, pause and stop buttons
// and the snapshot buttons. The preview and snapshot commands drive it; the window only places it.
class TPreviewGroup : public QGroupBox {
public:
    explicit TPreviewGroup(QWidget* parent);

    QWidget* Display;     // black; holds the placeholder and, once created, the player's panel
    QWidget* Placeholder; // the program's picture, shown while no file shows
    QSlider* Position;    // seconds
    QLabel* Time;         // "position / length"
    QToolButton* Play;
    QToolButton* Pause;
    QToolButton* Stop;
    QToolButton* Snapshot;
    QToolButton* SnapshotFolder; // its menu opens or chooses the snapshot folder
};

} // namespace lumavid

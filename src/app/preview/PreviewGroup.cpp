/*
 * Builds the widgets of the preview group and lays them out from top to bottom: picture area,
 * slider, time text and buttons. It holds no behaviour of its own; other classes connect to the
 * public widgets and enable them. Qt's parent links own everything created here.
 */
#include "app/preview/PreviewGroup.h"

#include "app/ui/Artwork.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumavid {

namespace {

// Buttons start disabled; TPreviewControl enables the player and Snapshot buttons,
// TSnapshotCommands the folder button.
QToolButton* PlayerButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    button->setEnabled(false);
    return button;
}

} // namespace

TPreviewGroup::TPreviewGroup(QWidget* parent) : QGroupBox("Preview", parent) {
    Display = new QWidget(this);
    Display->setStyleSheet("background: black;");
    Display->setAttribute(Qt::WA_StyledBackground);
    Placeholder = new QWidget(Display);
    auto* picture = new QLabel(Placeholder);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(ResourcePixmap("ICOimage", QSize(72, 72)));
    auto* placeholderLayout = new QVBoxLayout(Placeholder);
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    placeholderLayout->addWidget(picture);
    // TPreviewControl adds the player's panel to this layout through Display->layout(), so it must
    // exist before that object is built.
    auto* displayLayout = new QVBoxLayout(Display);
    displayLayout->setContentsMargins(0, 0, 0, 0);
    displayLayout->addWidget(Placeholder);

    Time = new QLabel(this);
    Time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Position = new QSlider(Qt::Horizontal, this);
    Position->setEnabled(false);
    // The slider counts seconds, so a page step moves five seconds.
    Position->setPageStep(5);
    Play = PlayerButton(this, QStyle::SP_MediaPlay, "Play preview");
    Pause = PlayerButton(this, QStyle::SP_MediaPause, "Pause preview");
    Stop = PlayerButton(this, QStyle::SP_MediaStop, "Stop preview");
    Snapshot = PlayerButton(this, QStyle::SP_DialogSaveButton, "Snapshot");
    SnapshotFolder = PlayerButton(this, QStyle::SP_DirOpenIcon, "Snapshot folder");
    // Hides the arrow Qt draws on a tool button that has a menu.
    SnapshotFolder->setStyleSheet("QToolButton::menu-indicator { image: none; }");

    auto* buttons = new QHBoxLayout;
    for (QToolButton* button : {Play, Pause, Stop})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(Snapshot);
    buttons->addWidget(SnapshotFolder);
    auto* layout = new QVBoxLayout(this);
    // Only the picture area has a stretch factor, so it takes the extra height.
    layout->addWidget(Display, 1);
    layout->addWidget(Position);
    layout->addWidget(Time);
    layout->addLayout(buttons);
}

} // namespace lumavid

/*
 * Builds the run-mode dialog in code and turns its buttons into a TRunModeChoice. ModeColumn makes
 * a picture and a radio button per mode, and the event filter passes a press on a picture to its
 * button. AskRunMode ties it together: it shows the dialog, reads Choice() once exec() has
 * returned, and stores the result through WriteOptionsOrWarn.
 */
#include "app/settings/RunModeChooser.h"

#include "app/settings/OptionsWrite.h"
#include "app/ui/Artwork.h"
#include "app/ui/Messages.h"
#include "core/settings/Language.h"
#include "core/settings/OptionsFile.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace lumavid {

TRunModeChooser::TRunModeChooser(int runMode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle("Lumavid - " + Text("RunningMode", "Title"));
    auto* layout = new QVBoxLayout(this);
    auto* grpRunningMode = new QGroupBox(Text("RunningMode", "Label"), this);
    auto* modes = new QHBoxLayout(grpRunningMode);
    modes->addWidget(ModeColumn(Image1, RadioButton1, "RMSimage", "Standard mode", grpRunningMode));
    modes->addWidget(ModeColumn(Image2, RadioButton2, "RMWimage", "Wizard mode", grpRunningMode));
    layout->addWidget(grpRunningMode);
    auto* modeButtons = new QButtonGroup(this); // the buttons sit in separate columns
    modeButtons->addButton(RadioButton1);
    modeButtons->addButton(RadioButton2);
    auto* bottom = new QHBoxLayout;
    chkNextTime = new QCheckBox(Text("RunningMode", "NextTime"), this);
    btnOK = new QPushButton(Text("RunningMode", "OK"), this);
    btnOK->setDefault(true);
    bottom->addWidget(chkNextTime);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    layout->addLayout(bottom);
    setFixedSize(450, 217);
    // The size must be fixed first, as rect() is used here. On a 1920 x 1080 screen at the origin,
    // (959, 539) minus (224, 108) puts the top left corner at (735, 431).
    move(QGuiApplication::primaryScreen()->geometry().center() - rect().center());

    (runMode == 2 ? RadioButton2 : RadioButton1)->setChecked(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Sets the caller's image and button members through the references, so both columns must be built
// before those members are used. The caption is not drawn; it only names the button for
// accessibility tools.
QWidget* TRunModeChooser::ModeColumn(QLabel*& image, QRadioButton*& button, const char* resource,
                                     const QString& caption, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    image = new QLabel(column);
    image->setPixmap(ResourcePixmap(resource));
    image->setAlignment(Qt::AlignCenter);
    image->setCursor(Qt::PointingHandCursor);
    image->installEventFilter(this);
    // The pictures carry the names of the modes.
    button = new QRadioButton(column);
    button->setAccessibleName(caption);
    layout->addWidget(image);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    return column;
}

// Image1MouseDown and Image2MouseDown.
bool TRunModeChooser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Image1) RadioButton1->setChecked(true);
        if (watched == Image2) RadioButton2->setChecked(true);
    }
    // The press is only observed: the base class decides whether it goes on to the label.
    return QDialog::eventFilter(watched, event);
}

TRunModeChoice TRunModeChooser::Choice() const {
    // The group keeps exactly one button checked, so "not the first" means mode 2. The check box
    // is inverted: ticked gives false as the second value.
    return {RadioButton1->isChecked() ? 1 : 2, !chkNextTime->isChecked()};
}

TRunModeChoice AskRunMode(const TRunModeChoice& current) {
    TRunModeChooser chooser(current.RunMode);
    chooser.exec();
    // The result of exec() is not looked at, so closing the window without OK stores the current
    // selection too.
    const TRunModeChoice choice = chooser.Choice();
    WriteOptionsOrWarn([&] { WriteRunMode(choice); });
    return choice;
}

} // namespace lumavid

#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace lumavid {

// Enables and disables controls so that the keyboard focus survives it. A control disabled while
// it has the focus (Add while files are added, Start while a run goes) hands the focus on as the
// toolkit does, and takes it back when it is enabled again, unless the person has moved the focus
// within that window meanwhile. Focus that goes to another window (a dialog, a message box) and
// comes back does not count as moved. UI thread only.
class TFocusReturn : public QObject {
public:
    TFocusReturn();

    void SetEnabled(QWidget& control, bool on);

private:
    void FocusChanged(QWidget* now);

    QPointer<QWidget> FOwner; // the control that had the focus when it was disabled
    bool FMoving = false;     // the focus is being moved here, not by the person
};

} // namespace lumavid

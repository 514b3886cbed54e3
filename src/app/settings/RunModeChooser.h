#pragma once

#include "core/settings/OptionsFile.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace lumavid {

// The run-mode chooser shown at start: a picture and a radio button for each mode (a press on a
// picture checks its button), "Do not show next time" and OK. Takes the current run mode and
// hands back the choice, whichever way the window was closed. Stores nothing. UI thread only.
class TRunModeChooser : public QDialog {
    Q_OBJECT
public:
    explicit TRunModeChooser(int runMode, QWidget* parent = nullptr);

    TRunModeChoice Choice() const;

    QLabel* Image1;
    QRadioButton* RadioButton1;
    QLabel* Image2;
    QRadioButton* RadioButton2;
    QCheckBox* chkNextTime;
    QPushButton* btnOK;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* ModeColumn(QLabel*& image, QRadioButton*& button, const char* resource,
                        const QString& caption, QWidget* parent);
};

// Shows the chooser modally with the current run mode and writes the choice to the options file.
// A write that fails is reported; the choice it returns still holds for this run.
TRunModeChoice AskRunMode(const TRunModeChoice& current);

} // namespace lumavid

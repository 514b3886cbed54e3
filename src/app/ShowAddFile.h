#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace lumavid {

// The add progress window "Add File(s) to list": a gauge over the paths being added and the path
// being added. The user cannot close it while adding. At the end the paths that could not be
// added are shown in its failure list under the ErrFiles text, with an OK button.
class TfrmAddFile : public QDialog {
    Q_OBJECT
public:
    // stayOnTop: above every window (standard mode); in wizard mode an ordinary window.
    TfrmAddFile(QWidget* parent, bool stayOnTop);

    void SetMaximum(int maximum);
    int Maximum() const;
    int Position() const;
    void Step();
    void ShowPath(const QString& path);
    void AddFailure(const QString& path);
    QStringList Failures() const;

    // Hides the gauge, shows the failures and the OK button, allows closing and waits until the
    // user closes the window (modal).
    void ShowFailures();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QProgressBar* FGauge;
    QLabel* FLabel;
    QListWidget* FFailures;
    QPushButton* FOK;
    bool FClosable = false;
};

} // namespace lumavid

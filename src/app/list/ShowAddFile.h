#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace lumavid {

// The add progress window "Add File(s) to list": a gauge over the paths being added and the path
// being added. The user cannot close it while adding. At the end the paths that could not be
// added are shown in its failure list under the ErrFiles text, with an OK button.
// The path and the gauge are shown at most once per refresh interval (Refresh): a screen shows no
// more, and repainting after every file would hold the adding up.
class TfrmAddFile : public QDialog {
    Q_OBJECT
public:
    // stayOnTop: above every window (standard mode); in wizard mode an ordinary window.
    TfrmAddFile(QWidget* parent, bool stayOnTop);

    static constexpr int RefreshInterval = 25; // ms

    void SetMaximum(int maximum);
    int Maximum() const;
    int Position() const { return FPosition; }
    // One path more done; the gauge shows it at the next refresh.
    void Step() { ++FPosition; }
    // The path being added, shown at the next refresh.
    void ShowPath(const QString& path) { FPath = path; }
    // Brings the label and the gauge up to date when the refresh interval has passed since the
    // last refresh (always with force); tells whether it did.
    bool Refresh(bool force = false);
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
    int FPosition = 0;
    QString FPath;
    QElapsedTimer FSinceRefresh; // invalid until the first refresh
};

} // namespace lumavid

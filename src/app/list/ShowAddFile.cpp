/*
 * Shows the progress of an add and then, in the same dialog, the paths that failed. Step and
 * ShowPath only store values; Refresh brings them to the screen, at a limited rate. Failures
 * gather in a hidden list until ShowFailures swaps the gauge for it and runs the dialog modally.
 * FClosable is false until then, which makes the close and key handlers refuse to end the dialog.
 */
#include "app/list/ShowAddFile.h"

#include "core/settings/Language.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumavid {

TfrmAddFile::TfrmAddFile(QWidget* parent, bool stayOnTop)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          (stayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowType(0))) {
    setWindowTitle(QString::fromStdString(Lang("AddFile", "Title")));
    FLabel = new QLabel(this);
    // A path may contain characters that would otherwise be read as markup.
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setMinimumWidth(420);
    FLabel->setWordWrap(false);
    FGauge = new QProgressBar(this);
    // An empty range makes the gauge a busy indicator until SetMaximum is called.
    FGauge->setRange(0, 0);
    FGauge->setTextVisible(false);
    FFailures = new QListWidget(this);
    FFailures->hide();
    FOK = new QPushButton(QString::fromStdString(Lang("AddFile", "OK")), this);
    FOK->hide();
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FLabel);
    layout->addWidget(FGauge);
    layout->addWidget(FFailures, 1);
    layout->addWidget(FOK, 0, Qt::AlignRight);
}

void TfrmAddFile::SetMaximum(int maximum) {
    // At least 1, since a maximum of 0 would turn the gauge back into a busy indicator.
    FGauge->setRange(0, std::max(maximum, 1));
}

int TfrmAddFile::Maximum() const {
    return FGauge->maximum();
}

bool TfrmAddFile::Refresh(bool force) {
    // The timer is invalid at first, so the first call always refreshes. After that a call at 10
    // ms returns false and one at 25 ms goes ahead.
    if (!force && FSinceRefresh.isValid() && FSinceRefresh.elapsed() < RefreshInterval)
        return false;
    FSinceRefresh.start();
    FLabel->setText(FLabel->fontMetrics().elidedText(
        QString::fromStdString(Lang("AddFile", "File")) + FPath, Qt::ElideMiddle, FLabel->width()));
    // QProgressBar ignores values outside its range, so position 5 of 3 is shown as 3.
    FGauge->setValue(std::min(FPosition, FGauge->maximum()));
    return true;
}

void TfrmAddFile::AddFailure(const QString& path) {
    FFailures->addItem(path);
}

QStringList TfrmAddFile::Failures() const {
    QStringList paths;
    for (int i = 0; i < FFailures->count(); ++i)
        paths << FFailures->item(i)->text();
    return paths;
}

void TfrmAddFile::ShowFailures() {
    // Modality cannot change while a window is visible, so it is hidden before exec shows it
    // again.
    hide();
    FGauge->hide();
    FLabel->setText(QString::fromStdString(Lang("AddFile", "ErrFiles")));
    FFailures->show();
    FOK->show();
    FClosable = true;
    resize(width(), 300);
    exec();
}

void TfrmAddFile::closeEvent(QCloseEvent* event) {
    event->setAccepted(FClosable);
}

void TfrmAddFile::keyPressEvent(QKeyEvent* event) {
    // QDialog rejects on Escape, so the key is swallowed while closing is not allowed.
    if (event->key() == Qt::Key_Escape && !FClosable) return;
    QDialog::keyPressEvent(event);
}

} // namespace lumavid

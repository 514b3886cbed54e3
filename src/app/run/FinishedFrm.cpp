/*
 * Builds the report dialog as a wrapped title, a list and an OK button, and uses the list widget
 * as the only store of entries: AddEntry appends to it and Entries reads the lines back, numbers
 * included.
 */
#include "app/run/FinishedFrm.h"

#include "core/settings/Language.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumavid {

namespace {

QString Text(std::string_view key) {
    return QString::fromStdString(Lang("Finished", key));
}

} // namespace

TfrmFinished::TfrmFinished(QWidget* parent) : QDialog(parent), FList(new QListWidget(this)) {
    setWindowTitle(Text("Caption"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(Text("Title"), this);
    title->setWordWrap(true);
    layout->addWidget(title);
    FList->setWordWrap(true);
    layout->addWidget(FList);
    auto* ok = new QPushButton(Text("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    resize(480, 260);
}

void TfrmFinished::AddEntry(const QString& text) {
    // The count is taken before the item is added, so the first entry of an empty list begins with
    // "1. ".
    FList->addItem(QString::number(FList->count() + 1) + ". " + text);
}

QStringList TfrmFinished::Entries() const {
    QStringList entries;
    for (int i = 0; i < FList->count(); ++i)
        entries << FList->item(i)->text();
    return entries;
}

} // namespace lumavid

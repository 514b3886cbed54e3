/*
 * Shows the program's options on two pages, fills them from the given values and reads them back.
 * The constructor builds the pages before FormCreate sets their controls, Edited collects what the
 * controls show, and Values hands the given and the edited values to LeftMainSetValues together
 * with how the dialog was left. List positions and radio button ids are themselves the stored
 * numbers, so the order of the entries is part of the settings format. Each way out of the dialog
 * runs through done, which FormCloseQuery can refuse.
 */
#include "app/settings/MainSet.h"

#include "app/ui/Messages.h"
#include "app/ui/PageKeys.h"
#include "core/settings/Language.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lumavid {

namespace {

QString Options(std::string_view key) {
    return Text("Options", key);
}

// A group of radio buttons whose ids are their positions, laid out in columns.
QGroupBox* RadioGroup(const QString& caption, const QStringList& items, int columns,
                      QButtonGroup*& buttons, QWidget* parent) {
    // The box owns the button group, which is handed back through buttons so that the caller can
    // set and read the choice by id.
    auto* box = new QGroupBox(caption, parent);
    auto* grid = new QGridLayout(box);
    buttons = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        buttons->addButton(button, i);
        // Positions fill a row before the next one begins: with 6 columns item 5 lands in row 0,
        // column 5, and with 1 column item 3 lands in row 3, column 0. columns must be at least 1,
        // as it is the divisor.
        grid->addWidget(button, i / columns, i % columns);
    }
    return box;
}

// A label that names the control beside it.
QLabel* LabelOf(QWidget* control, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    // As the label's buddy, the control takes the focus when a shortcut in the caption is pressed.
    label->setBuddy(control);
    return label;
}

// A read-only folder edit under its label, with its "..." button, which is named (and hinted) by
// the title of the folder dialog it opens.
void AddFolderRow(QVBoxLayout* layout, const QString& caption, const QString& chooserTitle,
                  QLineEdit*& edit, QPushButton*& button, QWidget* parent) {
    edit = new QLineEdit(parent);
    // The path can be changed only through the button, so it comes from the folder chooser and not
    // from typing.
    edit->setReadOnly(true);
    button = new QPushButton("...", parent);
    button->setFixedWidth(32);
    button->setAccessibleName(chooserTitle);
    button->setToolTip(chooserTitle);
    layout->addWidget(LabelOf(edit, caption, parent));
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(button);
    layout->addLayout(row);
}

// How a language file is offered: by the language's own name when the file is named after a
// language ("De.lang": "Deutsch", "pt_BR.lang": "Português (Brasil)", "fr_CA.lang": "Français
// canadien"), else by its name without the extension.
QString LanguageName(const std::string& fileName) {
    // Only the last extension is cut off: "a.b.lang" gives "a.b".
    const QString stem = QFileInfo(QString::fromStdString(fileName)).completeBaseName();
    const QString code = stem.toLower().replace('-', '_');
    const QLocale locale(code);
    const QString language = code.section('_', 0, 0);
    // Qt falls back to the C locale for a name it does not know. The second test also rejects a
    // name whose language part is not the code Qt itself gives for the language it found.
    if (locale.language() == QLocale::C || QLocale::languageToCode(locale.language()) != language)
        return stem;
    // The language as a whole: English is named after its default territory ("American
    // English") by the locale data.
    const QString whole = locale.language() == QLocale::English
                              ? QLocale::languageToString(QLocale::English)
                              : QLocale(language).nativeLanguageName();
    QString name = whole;
    if (code.contains('_')) {
        name = locale.nativeLanguageName();
        // Without the territory a regional file could look the same as the plain one: for pt_BR
        // both names are "português", so " (Brasil)" is added. For fr_CA the name "français
        // canadien" already differs and stays as it is.
        if (name == whole) name += " (" + locale.nativeTerritoryName() + ")";
    }
    // Locale data writes many language names in lower case. The test for an empty name is needed
    // because name[0] would be out of range.
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name;
}

} // namespace

TfrmMainSet::TfrmMainSet(const TMainSetValues& values, TMainSetPage page, QWidget* parent,
                         TFolderChooser folderChooser)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FGiven(values),
      FFolderChooser(std::move(folderChooser)) {
    setWindowTitle(Options("Title"));
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    // The pages must be added in the order of the TMainSetPage values, because a page is selected
    // by its number cast to a tab index.
    PageControl->addTab(BuildCpuPage(), "CPU");
    PageControl->addTab(BuildGeneralPage(), Options("General"));
    layout->addWidget(PageControl);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(Options("OK"), this);
    btnCancel = new QPushButton(Options("Cancel"), this);
    // Enter presses OK unless another button takes it.
    btnOK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The designed size, or larger where the texts of a language need it.
    setFixedSize(QSize(425, 446).expandedTo(sizeHint()));

    connect(btnOK, &QPushButton::clicked, this, &TfrmMainSet::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMainSet::btnCancelClick);
    connect(edOutPathButton, &QPushButton::clicked, this, &TfrmMainSet::edOutPathButtonClick);
    connect(edSnapshotButton, &QPushButton::clicked, this, &TfrmMainSet::edSnapshotButtonClick);
    // Must come after both pages are built, since it uses their controls without testing for null.
    FormCreate(values);
    PageControl->setCurrentIndex(int(page));
    AddPageKeys(*this, *PageControl);
}

QWidget* TfrmMainSet::BuildCpuPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // The ids run from 0 for idle to 3 for Normal and are stored as ThreadPriority, so a new entry
    // in between would change the meaning of saved settings.
    layout->addWidget(
        RadioGroup(Options("Priority"),
                   {Options("idle"), Options("Lowest"), Options("Lower"), Options("Normal")}, 1,
                   rgThreadPriority, page));
    auto* row = new QHBoxLayout;
    // Entry 0 reads "1" and entry 19 reads "20", so the thread count is always the index plus one;
    // FormCreate and Edited both rely on this.
    ThreadMode = new QComboBox(page);
    for (int count = 1; count <= 20; ++count)
        ThreadMode->addItem(QString::number(count));
    row->addWidget(LabelOf(ThreadMode, Options("Processes"), page));
    row->addWidget(ThreadMode);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* TfrmMainSet::BuildGeneralPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    chbwizardstyle = new QCheckBox(Options("ShowRunningMode"), page);
    chbRealTimePreview = new QCheckBox(Options("ShowRealtimePreview"), page);
    layout->addWidget(chbwizardstyle);
    layout->addWidget(chbRealTimePreview);
    auto* row = new QHBoxLayout;
    cmbAfterConversionDone = new QComboBox(page);
    // The position is stored as AfterDone, from 0 for no action to 5 for standby. Reordering the
    // entries would give saved settings another action.
    cmbAfterConversionDone->addItems({Options("NoAction"), Options("OpenFolder"), Options("Exit"),
                                      Options("Shutdown"), Options("Hibernate"),
                                      Options("Standby")});
    row->addWidget(LabelOf(cmbAfterConversionDone, Options("AfterConDone"), page));
    row->addWidget(cmbAfterConversionDone, 1);
    layout->addLayout(row);
    // FGiven is already filled here, because the constructor's initializer list sets it before the
    // pages are built.
    layout->addLayout(BuildLanguageRow(FGiven.LanguageFiles, page));
    layout->addWidget(BuildOutputGroup());
    chbCheckNewVer = new QCheckBox(Options("CheckNewVer"), page);
    layout->addWidget(chbCheckNewVer);
    layout->addStretch();
    return page;
}

// The language files offered, after the entry that follows the system's language.
QHBoxLayout* TfrmMainSet::BuildLanguageRow(const std::vector<std::string>& files, QWidget* page) {
    cmbLanguage = new QComboBox(page);
    // Each entry carries its file name as data, separate from the name shown. This one carries an
    // empty name, which is what Edited returns for the system's language.
    cmbLanguage->addItem(Options("SystemLanguage"), QString());
    for (const std::string& file : files)
        cmbLanguage->addItem(LanguageName(file), QString::fromStdString(file));
    auto* row = new QHBoxLayout;
    row->addWidget(LabelOf(cmbLanguage, Options("Language"), page));
    row->addWidget(cmbLanguage, 1);
    return row;
}

QGroupBox* TfrmMainSet::BuildOutputGroup() {
    auto* gbOutput = new QGroupBox(Options("Output"), this);
    auto* layout = new QVBoxLayout(gbOutput);
    AddFolderRow(layout, Options("OutputAVFolder"), Text("Main", "SelectOutputDialogTitle"),
                 edOutPath, edOutPathButton, gbOutput);
    AddFolderRow(layout, Options("SnapshotFolder"), Text("Main", "SelectSnapShotDialogTitle"),
                 edSnapshot, edSnapshotButton, gbOutput);
    // Six columns put the formats in one row. Their ids, 0 for BMP to 5 for HDP, are stored as
    // ImageFormats.
    layout->addWidget(RadioGroup(Options("SnapshotFormats"),
                                 {"BMP", "JPEG", "GIF", "PNG", "TIFF", "HDP"}, 6, rgImageFormats,
                                 gbOutput));
    return gbOutput;
}

// Values found out of range (a hand-edited options file) show as they are taken at start-up.
void TfrmMainSet::FormCreate(const TMainSetValues& values) {
    // Must come before the controls are set: button() returns null for an id that the group does
    // not have, and the lines below use its result directly.
    const TProgramSettings s = NormalizeProgramSettings(values.Settings);
    rgThreadPriority->button(s.ThreadPriority)->setChecked(true);
    // A count of 8 selects index 7, the entry that reads "8".
    ThreadMode->setCurrentIndex(s.ThreadCount - 1);
    chbwizardstyle->setChecked(values.ShowRunMode);
    chbRealTimePreview->setChecked(s.ShowRTPreview);
    cmbAfterConversionDone->setCurrentIndex(s.AfterDone);
    edOutPath->setText(QString::fromStdString(values.OutputFolder));
    edSnapshot->setText(QString::fromStdString(values.SnapshotFolder));
    rgImageFormats->button(s.ImageFormats)->setChecked(true);
    chbCheckNewVer->setChecked(s.AutoCheckNewVer);
    // A chosen file that is no longer offered shows as the system's language.
    cmbLanguage->setCurrentIndex(
        std::max(0, cmbLanguage->findData(QString::fromStdString(values.Language))));
}

// The reverse of FormCreate: it reads the controls and changes nothing, so it can be called at any
// time, as FormCloseQuery does before the dialog closes.
TMainSetValues TfrmMainSet::Edited() const {
    TMainSetValues v;
    v.Settings.ThreadCount = ThreadMode->currentIndex() + 1;
    // checkedId would be -1 with no button checked, but FormCreate checks one and an exclusive
    // group keeps one checked.
    v.Settings.ThreadPriority = rgThreadPriority->checkedId();
    v.Settings.AfterDone = cmbAfterConversionDone->currentIndex();
    v.Settings.ImageFormats = rgImageFormats->checkedId();
    v.Settings.ShowRTPreview = chbRealTimePreview->isChecked();
    v.Settings.AutoCheckNewVer = chbCheckNewVer->isChecked();
    v.ShowRunMode = chbwizardstyle->isChecked();
    v.OutputFolder = edOutPath->text().toStdString();
    v.SnapshotFolder = edSnapshot->text().toStdString();
    // The file name is taken from the entry's data and not from its text, which is only the
    // language's display name.
    v.Language = cmbLanguage->currentData().toString().toStdString();
    // The offered files cannot be edited here and are passed through, so that the result is
    // complete.
    v.LanguageFiles = FGiven.LanguageFiles;
    return v;
}

TMainSetValues TfrmMainSet::Values() const {
    return LeftMainSetValues(FGiven, Edited(), WasAccepted());
}

void TfrmMainSet::edOutPathButtonClick() {
    const QString folder =
        FFolderChooser.Choose(this, Text("Main", "SelectOutputDialogTitle"), edOutPath->text());
    // An empty answer means that no folder was chosen, and the old path stays.
    if (!folder.isEmpty()) edOutPath->setText(folder);
}

void TfrmMainSet::edSnapshotButtonClick() {
    const QString folder =
        FFolderChooser.Choose(this, Text("Main", "SelectSnapShotDialogTitle"), edSnapshot->text());
    if (!folder.isEmpty()) edSnapshot->setText(folder);
}

void TfrmMainSet::btnOKClick() {
    done(QDialog::Accepted);
}

void TfrmMainSet::btnCancelClick() {
    done(QDialog::Rejected);
}

// QDialog's accept and reject both end in this virtual method, so Escape and the title bar's close
// button are checked just as the two buttons are. When FormCloseQuery refuses, the base class is
// not called and the dialog stays open. The folders must therefore pass the check on Cancel too.
void TfrmMainSet::done(int result) {
    if (FormCloseQuery()) QDialog::done(result);
}

bool TfrmMainSet::FormCloseQuery() {
    // The check uses what the controls show now, not the values the dialog was opened with. A
    // refused folder gets a message, after which the user is taken to the field concerned.
    switch (CheckMainSetFolders(Edited())) {
    case TMainSetLeave::Leave:
        return true;
    case TMainSetLeave::InvalidOutputFolder:
        TMessages::Error(Text("Dialog", "InvalidDir"), Text("Dialog", "CaptionError"), this);
        // The folder fields are on the general page, which has to be in front before one of them
        // can show the focus; the dialog may have been left from the CPU page.
        PageControl->setCurrentIndex(int(TMainSetPage::General));
        edOutPath->setFocus();
        return false;
    case TMainSetLeave::InvalidSnapshotFolder:
        TMessages::Error(Text("Dialog", "InvalidSnapshotDir"), Text("Dialog", "CaptionError"),
                         this);
        PageControl->setCurrentIndex(int(TMainSetPage::General));
        edSnapshot->setFocus();
        return false;
    }
    // Each case above returns, so only a value outside the three named ones gets here, and it lets
    // the dialog close.
    return true;
}

} // namespace lumavid

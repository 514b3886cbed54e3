/*
 * Drives the real main window for end-to-end tests: it opens the window on first use, presses its
 * buttons and menu entries, and reads back what it shows. Actions and waits run in the test body,
 * while a timer started in SetUp answers modal windows from whichever event loop is running, so a
 * call that blocks in a dialog still gets on. The two sides meet in FFileAnswers, FAnswerYes and
 * FDialogHandler, set before the action that needs them, and in FBoxes, which collects what the
 * modal windows said. TearDown takes down the window first, then the timer, then the private home.
 */
#include "e2e/UserSession.h"

#include "app/ProgramFolder.h"
#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/run/ConversionDriver.h"
#include "app/window/MainLayout.h"
#include "app/window/ProgramStart.h"
#include "app/window/WindowStatus.h"
#include "core/settings/AppPaths.h"
#include "core/settings/IniFile.h"
#include "core/settings/OptionsFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>

namespace lumavid::e2e {

namespace {

// How long a dialog that shows a report stays before the session reads and closes it, and how
// long one that asks for input may stay unanswered.
constexpr int kReportReadMs = 1500;
// Reached by dialogs with a line edit; one without has been accepted long before, after
// kReportReadMs.
constexpr int kUnansweredDialogMs = 15000;

// Captions are compared without their access keys, so "&File" matches "File". Every '&' goes, a
// doubled one included.
QString WithoutMnemonic(QString caption) {
    return caption.remove(QChar('&')).trimmed();
}

QString KindOf(const QMessageBox& box) {
    switch (box.icon()) {
    case QMessageBox::Critical:
        return "Error";
    case QMessageBox::Warning:
        return "Warning";
    case QMessageBox::Information:
        return "Information";
    case QMessageBox::Question:
        return "Question";
    // A box without an icon ends up here.
    default:
        return "Message";
    }
}

// The texts a dialog shows: its labels, lists and text fields, in the order they were made.
QString TextsOf(const QWidget& dialog) {
    QStringList texts;
    for (const QObject* child : dialog.findChildren<QObject*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(child);
            label && !label->text().isEmpty())
            texts << label->text();
        // The list and the two edit classes need casts of their own: QPlainTextEdit does not
        // derive from QTextEdit. Line edits are not read.
        if (const auto* list = qobject_cast<const QListWidget*>(child))
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        if (const auto* edit = qobject_cast<const QPlainTextEdit*>(child))
            texts << edit->toPlainText();
        if (const auto* edit = qobject_cast<const QTextEdit*>(child)) texts << edit->toPlainText();
    }
    return texts.join('\n');
}

} // namespace

// Looks at the modal window on top every few milliseconds, in whatever event loop runs (the
// test's waits or a modal box's own loop), and answers it.
class TUserSession::TModalWatch : public QObject {
public:
    explicit TModalWatch(TUserSession& session) : FSession(session) {
        FTimer.setInterval(20);
        // Runs on the GUI thread as an ordinary timer event, so it fires inside a modal box's own
        // loop too, and the test body needs no thread to answer a box it is blocked on.
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { FSession.AnswerModal(); });
        FTimer.start();
    }
    QPointer<QWidget> Seen; // the dialog on top, since SeenSince, recorded at Boxes()[SeenBox]
    qint64 SeenSince = 0;
    std::size_t SeenBox = 0;

private:
    TUserSession& FSession;
    QTimer FTimer;
};

// Constructor and destructor are defined here because TModalWatch is incomplete in the header, and
// unique_ptr needs the whole type to delete it.
TUserSession::TUserSession() = default;
TUserSession::~TUserSession() = default;

void TUserSession::SetUp() {
    FInputs = Temp.File("inputs");
    std::filesystem::create_directories(FInputs);
    // Comes before WriteRunMode and before a window can open, so that settings go to the private
    // home rather than the home of whoever runs the tests.
    FHome.emplace(Temp.Path() / "home");
    std::filesystem::create_directories(Temp.File("program"));
    FProgramFolder = test::LayOutProgramFolder(QString::fromStdString(Temp.File("program")));
    // A person who started the program before and chose the standard mode for good.
    WriteRunMode({StandardRunMode, false});
    // Started before any window exists, so boxes that come up while the main window is being
    // constructed are answered as well.
    FWatch = std::make_unique<TModalWatch>(*this);
}

void TUserSession::TearDown() {
    if (FWindow) {
        if (FWindow->Driver() && FWindow->Driver()->Busy()) FWindow->Driver()->StopAll();
        // The wait serves events, so the run can wind down and the watch can answer what it says.
        // Its result is not checked: after 60 seconds the window is closed anyway.
        WaitUntil([this] { return !FWindow->Driver() || !FWindow->Driver()->Busy(); }, 60000);
        CloseWindow();
        FWindow.reset();
    }
    // The watch outlives the window, because closing may raise a question that would otherwise
    // block for good. The home goes last, after everything that may still write to it.
    FWatch.reset();
    FHome.reset();
}

void TUserSession::SetOption(const std::string& section, const std::string& key,
                             const std::string& value) {
    TIniFile options(OptionsFile());
    options.WriteString(section, key, value);
    options.UpdateFile();
}

TfrmMain& TUserSession::Window() {
    // Most helpers reach the window through here, so even a plain read such as RowCount opens it.
    // A window that was closed but not destroyed is returned as it is, hidden; RestartWindow makes
    // a new one.
    if (!FWindow) {
        FWindow = std::make_unique<TfrmMain>(FProgramFolder);
        // Boxes shown during construction have been answered and recorded by now, so their texts
        // can explain why the program gave up.
        EXPECT_FALSE(FWindow->Terminated()) << BoxTexts().join("\n").toStdString();
        ShowMainWindow(*FWindow);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    return *FWindow;
}

bool TUserSession::CloseWindow() {
    if (!FWindow) return true;
    FWindow->close();
    // Closing hides the window but keeps the object, hence the test on visibility. With no window
    // open the answer is true.
    return WaitUntil([this] { return !FWindow->isVisible(); }, 5000);
}

TfrmMain& TUserSession::RestartWindow() {
    EXPECT_TRUE(CloseWindow());
    // Destroying the old window makes Window() construct a fresh one. Recorded boxes, queued file
    // answers and the dialog handler carry over the restart.
    FWindow.reset();
    return Window();
}

// ---- Modal windows ------------------------------------------------------------------------------

void TUserSession::AnswerModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // Message boxes and file dialogs are QDialogs too, so they must be tried before the general
    // case.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) return AnswerMessageBox(*box);
    if (auto* files = qobject_cast<QFileDialog*>(modal)) return AnswerFileDialog(*files);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) AnswerDialog(*dialog);
}

void TUserSession::AnswerMessageBox(QMessageBox& box) {
    // Recorded before the click, which may end the box's loop and let its owner destroy it.
    FBoxes.push_back({KindOf(box), box.windowTitle(), box.text()});
    // Ok wins over the Yes/No answer; then comes the button FAnswerYes asks for, then the default
    // button. A box with none of these is rejected. FAnswerYes is not used up: it holds until it
    // is set again.
    QAbstractButton* button = box.button(QMessageBox::Ok);
    if (!button) button = box.button(FAnswerYes ? QMessageBox::Yes : QMessageBox::No);
    if (!button) button = box.defaultButton();
    if (button)
        button->click();
    else
        box.reject();
}

void TUserSession::AnswerFileDialog(QFileDialog& dialog) {
    // An empty queue means the test did not foresee this dialog. It is rejected as well as
    // reported, since it would otherwise stay open and block the test.
    if (FFileAnswers.empty()) {
        ADD_FAILURE() << "a file dialog came up that the test did not expect: "
                      << dialog.windowTitle().toStdString();
        dialog.reject();
        return;
    }
    const QStringList paths = FFileAnswers.front();
    FFileAnswers.pop_front();
    // A queued empty list stands for pressing Cancel.
    if (paths.isEmpty()) return dialog.reject();
    // The folder comes from the first path and the others are entered by bare name, so all the
    // paths must lie in one folder.
    dialog.setDirectory(QFileInfo(paths.front()).absolutePath());
    QStringList quoted;
    for (const QString& path : paths)
        quoted << '"' + QFileInfo(path).fileName() + '"';
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    // Several names go into the field quoted and separated by spaces: a.mp4 and b.mp4 become
    // "a.mp4" "b.mp4". A single name is entered without quotes.
    if (name)
        name->setText(paths.size() == 1 ? QFileInfo(paths.front()).fileName() : quoted.join(' '));
    else
        dialog.selectFile(paths.front());
    // The dialog's Open button, as a person presses it.
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (open)
        open->click();
    else
        QMetaObject::invokeMethod(&dialog, "accept");
}

void TUserSession::AnswerDialog(QDialog& dialog) {
    if (FDialogHandler) {
        // A handled dialog is not recorded in FBoxes. The handler must close it, or it is called
        // again on a later tick.
        FWatch->Seen = nullptr;
        FDialogHandler(dialog);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Seen is a QPointer and turns null when its dialog is destroyed, so a later dialog at the
    // same address still counts as new.
    if (FWatch->Seen != &dialog) {
        FWatch->Seen = &dialog;
        FWatch->SeenSince = now;
        // An index, not a pointer, because FBoxes may reallocate when another box is added while
        // this dialog is open.
        FWatch->SeenBox = FBoxes.size();
        FBoxes.push_back({dialog.metaObject()->className(), dialog.windowTitle(), TextsOf(dialog)});
        return;
    }
    // A window that goes by itself (the add progress) is left alone; a report still open after a
    // while is read and closed; one that asks for input is left to the test, within a limit.
    const qint64 open = now - FWatch->SeenSince;
    if (open > kReportReadMs && dialog.findChildren<QLineEdit*>().isEmpty()) {
        // Read again because the dialog may have been filled in after its first tick.
        FBoxes.at(FWatch->SeenBox).Text = TextsOf(dialog);
        dialog.accept();
    } else if (open > kUnansweredDialogMs) {
        ADD_FAILURE() << "a dialog was left unanswered: " << dialog.windowTitle().toStdString();
        dialog.reject();
    }
}

// ---- Hands ------------------------------------------------------------------------------------

void TUserSession::AnswerNextFileDialog(const QStringList& paths) {
    FFileAnswers.push_back(paths);
}

void TUserSession::AddFiles(const std::vector<std::string>& paths) {
    QStringList answer;
    for (const std::string& path : paths)
        answer << QString::fromStdString(path);
    const int rowsBefore = RowCount();
    // Queued before the menu entry is triggered: a file dialog that finds the queue empty fails
    // the test.
    AnswerNextFileDialog(answer);
    Trigger("File", "Add file(s)...");
    EXPECT_TRUE(WaitUntil([&] { return Window().Status()->Idle(); }));
    EXPECT_TRUE(FFileAnswers.empty()) << "the file dialog did not come up";
    (void)rowsBefore;
}

void TUserSession::Click(QAbstractButton* button) {
    // A failed ASSERT leaves just this function, so the test body goes on after it.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString() << " is not visible";
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString() << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
}

void TUserSession::Click(const QString& name) {
    for (QAbstractButton* button : Window().findChildren<QAbstractButton*>()) {
        // Hidden buttons are passed over, but a disabled match is not: it goes on to the other
        // Click, which reports it.
        if (!button->isVisible()) continue;
        if (WithoutMnemonic(button->text()) == name || button->accessibleName() == name ||
            button->objectName() == name)
            return Click(button);
    }
    FAIL() << "no visible button named " << name.toStdString();
}

void TUserSession::Trigger(const QString& menu, const QString& entry) {
    for (QAction* top : Window().menuBar()->actions()) {
        if (WithoutMnemonic(top->text()) != menu || !top->menu()) continue;
        QMenu* popup = top->menu();
        emit popup->aboutToShow(); // entries follow the program's state as the menu opens
        for (QAction* action : popup->actions()) {
            if (WithoutMnemonic(action->text()) != entry) continue;
            ASSERT_TRUE(action->isEnabled()) << entry.toStdString() << " is disabled";
            action->trigger();
            return;
        }
    }
    FAIL() << "no menu entry " << menu.toStdString() << " > " << entry.toStdString();
}

void TUserSession::ChooseProfile(const QString& category, const QString& item) {
    for (auto [box, caption] : {std::pair{Window().Controls().cbxProfile1, category},
                                {Window().Controls().cbxProfile2, item}}) {
        // The item is looked up after the category has been set, so a second list refilled by that
        // change is searched with its new entries.
        const int index = box->findText(caption);
        ASSERT_GE(index, 0) << "no profile entry " << caption.toStdString();
        box->setCurrentIndex(index);
    }
}

void TUserSession::SelectRow(int row) {
    QTableView* list = Window().Controls().lvFiles;
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    // Item views take mouse events on their viewport, and visualRect gives coordinates relative to
    // it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

// ---- Waiting ----------------------------------------------------------------------------------

bool TUserSession::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

bool TUserSession::StartAndWait(int timeoutMs) {
    Click(Window().Controls().btnStart);
    return WaitForRunEnd(timeoutMs);
}

bool TUserSession::WaitForRunEnd(int timeoutMs) {
    TConversionDriver* driver = Window().Driver();
    // Counted before the wait, so a message that comes up while the driver is still busy is not
    // waited for again.
    const std::size_t boxesBefore = FBoxes.size();
    if (!WaitUntil([driver] { return !driver->Busy(); }, timeoutMs)) return false;
    // The closing message comes shortly after the list has been made again.
    WaitUntil([&] { return FBoxes.size() > boxesBefore; }, 3000);
    return true;
}

// ---- What is shown ----------------------------------------------------------------------------

int TUserSession::RowCount() {
    return Window().Controls().lvFiles->model()->rowCount();
}

QString TUserSession::Cell(int row, int column) {
    const QAbstractItemModel* model = Window().Controls().lvFiles->model();
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

QStringList TUserSession::BoxTexts() const {
    QStringList texts;
    for (const TShownBox& box : FBoxes)
        texts << box.Text;
    return texts;
}

bool TUserSession::Said(const QString& text) const {
    return std::any_of(FBoxes.begin(), FBoxes.end(),
                       [&text](const TShownBox& box) { return box.Text.contains(text); });
}

std::string TUserSession::OutputFolder() {
    return Window().Controls().edOutPath->text().toStdString();
}

test::TMediaSpec TUserSession::PhoneClip(double seconds) {
    test::TMediaSpec spec;
    spec.Width = 322;
    spec.Height = 242;
    // About 30.01 pictures a second, each lasting 2999 ticks of a 90000 Hz clock, so times do not
    // fall on whole milliseconds.
    spec.FrameRate = {90000, 2999};
    spec.Duration = seconds;
    return spec;
}

std::string TUserSession::MakeInput(const std::string& name, const test::TMediaSpec& spec) {
    const std::string path = FInputs + "/" + name;
    test::MakeMediaFile(path, spec);
    return path;
}

std::vector<std::string> TUserSession::Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace lumavid::e2e

namespace lumavid::e2e {

std::vector<std::string> TUserSession::FinalNames(const std::string& folder) {
    std::vector<std::string> names = Names(folder);
    // Matches at the start of the name alone: "~temp1.mp4" is dropped, "my~temp.mp4" stays.
    std::erase_if(names, [](const std::string& name) { return name.rfind("~temp", 0) == 0; });
    return names;
}

} // namespace lumavid::e2e

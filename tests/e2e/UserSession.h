#pragma once

// A person's session with the desktop program: a home of its own (HOME and the XDG folders), the
// program folder as the build lays it out, and the real main window opened as the program opens
// it, with the real engine. The test acts through the window as a person does (buttons, menus,
// the file dialog) and reads what the window shows; every modal box or dialog that comes up is
// answered as a person would and what it said is kept.

#include "app/window/MainFrm.h"
#include "support/MediaFixtures.h"
#include "support/PrivateHome.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QDialog;
class QFileDialog;
class QMessageBox;

namespace lumavid::e2e {

// One modal window as it came up: a message box (its text), the failures report or another
// dialog (the texts of its labels and lists).
struct TShownBox {
    QString Kind;    // "Error", "Warning", "Information", "Question" or the dialog's class
    QString Caption; // window title
    QString Text;
};

class TUserSession : public ::testing::Test {
protected:
    TUserSession();
    ~TUserSession() override;
    void SetUp() override;
    // Closes the window as File > Exit does (stopping a run first) and restores the environment.
    void TearDown() override;

    // The main window, opened on first use as the program opens it (ShowMainWindow).
    TfrmMain& Window();
    // Closes the window (File > Exit); false when it refused to close.
    bool CloseWindow();
    // Closes the window (File > Exit) and opens it again, as a person starts the program again.
    TfrmMain& RestartWindow();
    // The program folder as the build lays it out, with a trailing "/".
    const QString& ProgramFolder() const { return FProgramFolder; }
    // Writes key=value into the section of the options file before the window opens.
    void SetOption(const std::string& section, const std::string& key, const std::string& value);

    // -- A person's hands ----------------------------------------------------------------------
    // The files the next file dialog is answered with (absolute paths, one folder).
    void AnswerNextFileDialog(const QStringList& paths);
    // File > Add file(s)..., choosing paths in the file dialog; waits for the add to end.
    void AddFiles(const std::vector<std::string>& paths);
    // Clicks a visible, enabled button of the window found by its caption (without the '&'),
    // accessible name or object name; fails the test when there is none.
    void Click(const QString& name);
    void Click(QAbstractButton* button);
    // Triggers the menu entry whose captions (without '&') are menu/entry, as a click on it does.
    void Trigger(const QString& menu, const QString& entry);
    // Chooses the profile in the two profile lists by their captions, as a person picks them.
    void ChooseProfile(const QString& category, const QString& item);
    // Selects the row of the file list (a click on its first cell).
    void SelectRow(int row);
    // Answers for the next question boxes (Yes/No); Yes when nothing was set.
    void AnswerQuestions(bool yes) { FAnswerYes = yes; }
    // Another modal dialog (not a message box or file dialog) is handed to handler, which works
    // it and closes it; without one, such a dialog is recorded and closed with its default.
    void OnDialog(std::function<void(QDialog&)> handler) { FDialogHandler = std::move(handler); }

    // -- Waiting ---------------------------------------------------------------------------------
    // Serves events until done() holds; false after timeoutMs.
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000);
    // Clicks Start and waits until the run is over and what the window says at its end (the
    // completion message or the failures report) has been shown; false after timeoutMs.
    bool StartAndWait(int timeoutMs = 120000);
    // Waits until the run that is going on is over and its closing message was shown.
    bool WaitForRunEnd(int timeoutMs = 120000);

    // -- What the program shows ------------------------------------------------------------------
    int RowCount();
    // The text of a cell of the file list as it is drawn (column 0: the input file).
    QString Cell(int row, int column);
    const std::vector<TShownBox>& Boxes() const { return FBoxes; }
    // Every shown box's text, one per entry.
    QStringList BoxTexts() const;
    // Whether a shown box's text contains text.
    bool Said(const QString& text) const;
    void ForgetBoxes() { FBoxes.clear(); }
    // The output folder of the main window.
    std::string OutputFolder();

    // -- Files -----------------------------------------------------------------------------------
    // A clip as a phone records it: an odd picture size and a frame rate of 90000/2999, with sound.
    static test::TMediaSpec PhoneClip(double seconds);
    // A file in the session's inputs folder (created), made with spec.
    std::string MakeInput(const std::string& name, const test::TMediaSpec& spec = {});
    std::string InputFolder() const { return FInputs; }
    // The names in a folder, sorted; hidden names included.
    static std::vector<std::string> Names(const std::string& folder);
    // The same without the working files ("~temp...").
    static std::vector<std::string> FinalNames(const std::string& folder);

    test::TTempFolder Temp;

private:
    void AnswerModal();
    void AnswerMessageBox(QMessageBox& box);
    void AnswerFileDialog(QFileDialog& dialog);
    void AnswerDialog(QDialog& dialog);

    QString FProgramFolder;
    std::string FInputs;
    std::unique_ptr<TfrmMain> FWindow;
    std::optional<test::TPrivateHome> FHome;
    std::deque<QStringList> FFileAnswers;
    std::function<void(QDialog&)> FDialogHandler;
    std::vector<TShownBox> FBoxes;
    bool FAnswerYes = true;
    class TModalWatch;
    std::unique_ptr<TModalWatch> FWatch;
};

} // namespace lumavid::e2e

// The window on a netbook's 1024x600 screen, and with a language whose texts run longer than the
// English ones: it opens within the screen and no caption is cut.
// These tests run on a screen of that size of their own, with a window manager (see
// tests/CMakeLists.txt).

#include "app/edit/OptionFrm.h"
#include "app/profiles/Settings.h"
#include "app/settings/MainSet.h"
#include "app/ui/CaptionWidth.h"
#include "e2e/UserSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace lumavid::e2e {
namespace {

// Every word of three letters or more of every text grows by about half (the '&' of a menu letter
// stays where it is): "St&op" becomes "St&opop", "Pause" "Pauseuse".
QString Lengthened(const QString& languageFile) {
    // The '&' belongs to the pattern so that "St&op" is matched as one word and not split at its
    // menu letter.
    static const QRegularExpression word(QStringLiteral("[A-Za-z&]{3,}"));
    QStringList lines = languageFile.split('\n');
    for (QString& line : lines) {
        const qsizetype equals = line.indexOf('=');
        // Comments, section headers and lines without '=' pass through unchanged, so the file
        // keeps its structure.
        if (equals < 0 || line.startsWith(';') || line.startsWith('[')) continue;
        QString value = line.mid(equals + 1);
        QString longer;
        qsizetype done = 0;
        for (const QRegularExpressionMatch& match : word.globalMatch(value)) {
            const QString letters = match.captured().remove('&');
            // Copies the text since the last match together with the word, then repeats the word's
            // last half, rounded up and without '&', so no second menu letter appears. "St&op" has
            // 4 letters and gains 2, "op"; "Pause" has 5 and gains 3, "use".
            longer += value.mid(done, match.capturedEnd() - done) +
                      letters.right(std::max<qsizetype>(1, (letters.size() + 1) / 2)).toLower();
            done = match.capturedEnd();
        }
        // The key before '=' must stay as it was, because only the texts may change. A value
        // without a matching word has done at 0 and is put back whole.
        line = line.left(equals + 1) + longer + value.mid(done);
    }
    return lines.join('\n');
}

// The shown controls under root whose caption does not fit them: buttons, boxes and labels
// narrower than their text needs, page tabs and list headers shortened.
QStringList CutTexts(QWidget& root) {
    QStringList cut;
    const auto describe = [](QWidget* widget, const QString& text) {
        return QStringLiteral("%1 \"%2\"").arg(widget->metaObject()->className(), text);
    };
    // Widgets on a tab page that is not in front are not visible and are skipped here, so a caller
    // has to turn the pages to have them all checked.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        // QPushButton is also a QAbstractButton, so it has to be tried first to be measured by
        // CaptionWidth.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const int needed = CaptionWidth(*button);
            if (!button->text().isEmpty() && button->width() < needed)
                cut << describe(button, button->text()) +
                           QStringLiteral(" %1 < %2").arg(button->width()).arg(needed);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // A tool button that shows only its icon may still carry a text, which nobody sees and
            // which therefore cannot be cut.
            auto* tool = qobject_cast<QToolButton*>(widget);
            const bool textShown = !tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly;
            if (textShown && !button->text().isEmpty() &&
                button->width() < button->sizeHint().width())
                cut << describe(button, button->text());
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A label that wraps its words may be narrower than its hint without losing text.
            if (!label->text().isEmpty() && !label->wordWrap() &&
                label->width() < label->sizeHint().width())
                cut << describe(label, label->text());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            // tabText gives the full caption even when the tab draws it shortened, so the widths
            // are compared. A tab exactly as wide as its caption counts as cut, having no room for
            // margins. The second condition finds tabs running past the bar: in a bar 300 wide,
            // the last tab fits while its right() is at most 299.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabRect(i).width() <= tabs->fontMetrics().horizontalAdvance(
                                                    QString(tabs->tabText(i)).remove('&')) ||
                    tabs->tabRect(i).right() >= tabs->width())
                    cut << describe(tabs, tabs->tabText(i));
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            // A hidden section has size 0 and would otherwise be reported as cut.
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i) &&
                    header->sectionSize(i) < header->sectionSizeHint(i))
                    cut << describe(
                        header, header->model()->headerData(i, header->orientation()).toString());
        }
    }
    return cut;
}

class SmallScreenTest : public TUserSession {
protected:
    void SetUp() override {
        TUserSession::SetUp();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        // A fatal failure in SetUp keeps the test body from running, so nothing is measured on a
        // screen of another size.
        ASSERT_EQ(screen, QSize(1024, 600)) << "these tests need a screen of 1024x600";
    }

    // Two clips added with Ctrl+O (the menus' captions differ from language to language).
    void ListClips() {
        // The answer is set before the keys are sent, because the shortcut opens the file dialog
        // that takes it.
        AnswerNextFileDialog(
            {QString::fromStdString(MakeInput("beach_at_dawn.mp4", PhoneClip(0.5))),
             QString::fromStdString(MakeInput("harbour.mkv", PhoneClip(0.5)))});
        QTest::keySequence(&Window(), QKeySequence(Qt::CTRL | Qt::Key_O));
        ASSERT_TRUE(WaitUntil([&] { return RowCount() == 2; }));
        SelectRow(0);
    }

    // Call this before the first use of Window(), as the longer texts have to be in the language
    // file when the window reads it.
    void UseLongerTexts() {
        QFile file(ProgramFolder() + "Languages/En.lang");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString longer = Lengthened(QString::fromUtf8(file.readAll()));
        // The file is closed so that it can be opened again for writing; the text was read in full
        // before Truncate empties it.
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(longer.toUtf8());
    }

    // Opens the dialog with its button as a person does and lists its cut texts, page by page.
    QStringList CutTextsOfDialog(QAbstractButton* opener) {
        QStringList cut;
        bool opened = false;
        OnDialog([&](QDialog& dialog) {
            opened = true;
            EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(
                dialog.frameGeometry()))
                << dialog.windowTitle().toStdString() << " leaves the screen";
            const auto pageControls = dialog.findChildren<QTabWidget*>();
            QTabWidget* pages = pageControls.isEmpty() ? nullptr : pageControls.first();
            // A dialog without tabs is checked once, as a single page. Otherwise each page is
            // brought to the front first, since CutTexts passes over hidden widgets; a cut text
            // outside the pages is then listed once per page.
            for (int page = 0; page < (pages ? pages->count() : 1); ++page) {
                if (pages) pages->setCurrentIndex(page);
                for (const QString& text : CutTexts(dialog))
                    cut << dialog.windowTitle() + ": " + text;
            }
            dialog.reject();
        });
        Click(opener);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(WaitUntil([&] { return opened; }, 10000));
        // The handler refers to the local variables cut and opened, so it is removed before they
        // go out of scope.
        OnDialog(nullptr);
        return cut;
    }
};

TEST_F(SmallScreenTest, TheWindowOpensWithinTheScreenWithEveryButtonOnIt) {
    ListClips();
    // Until the window manager adds its frame, both rectangles are the same, and a check made then
    // would leave out the title bar.
    ASSERT_TRUE(WaitUntil([&] { return Window().frameGeometry() != Window().geometry(); }, 5000))
        << "no window manager framed the window";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(Window().frameGeometry()))
        << "window at " << Window().frameGeometry().y() << "+" << Window().frameGeometry().height();
    const TMainControls& c = Window().Controls();
    for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
             c.btnStart, c.btnStop, c.btnPause, c.btnResume, c.btnOpenFolder}) {
        // The button's position is relative to its parent, so its corner is mapped to screen
        // coordinates before the comparison.
        const QRect onScreen(control->mapToGlobal(QPoint()), control->size());
        EXPECT_TRUE(control->isVisible() && screen.contains(onScreen))
            << control->text().toStdString() << " is off the screen";
    }
}

TEST_F(SmallScreenTest, LongerTextsAreShownWholeInTheWindowAndItsDialogs) {
    UseLongerTexts();
    ListClips();
    TMainControls& c = Window().Controls();
    // Guards against an empty result for the wrong reason: with the ordinary texts still in use,
    // the checks below would prove nothing about longer ones.
    ASSERT_EQ(c.btnPause->text(), "&Pauseuse") << "the longer texts were not read";
    QStringList cut = CutTexts(Window());
    for (QAbstractButton* opener :
         {static_cast<QAbstractButton*>(c.btnSettings), static_cast<QAbstractButton*>(c.btnEdit),
          static_cast<QAbstractButton*>(c.btnOptions)})
        cut << CutTextsOfDialog(opener);
    EXPECT_TRUE(cut.isEmpty()) << "cut:\n" << cut.join('\n').toStdString();
}

} // namespace
} // namespace lumavid::e2e

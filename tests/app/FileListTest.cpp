// The file list's table, row drawing, enabling rules, rename editor and commands, over a job list
// with a fake source and engine.

#include "app/list/FilesDelegate.h"
#include "app/list/FilesModel.h"
#include "app/list/ListCommands.h"
#include "app/list/RenameEditor.h"
#include "app/ui/Messages.h"
#include "app/window/MainControls.h"
#include "app/window/MainMenus.h"
#include "app/window/WindowStatus.h"
#include "core/list/JobList.h"
#include "support/FakeJobs.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

// Puts the real model, controls, menus and commands on a job list whose source and engine are
// fakes, so a test acts through Commands, Status or List and reads the outcome from the widgets,
// the list or Messages. The member order matters: Status and Commands take references to Controls,
// Menus and List, and List takes Source and Engine, so each must be declared after what it refers
// to.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side out of each other's folder; a
        // leftover folder of the same name is removed before use.
        Folder = fs::temp_directory_path() /
                 ("filelist-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        Window.resize(900, 500);
        Controls.lvFiles->setGeometry(0, 0, 800, 300);
        List.SetOutputFolder(Folder.string());
        Model().SetJobList(&List);
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so List goes before Controls, through which the
        // model is reached. Detaching here keeps the model from pointing at a job list that is
        // gone.
        Model().SetJobList(nullptr);
        fs::remove_all(Folder);
    }

    TFilesModel& Model() { return *Controls.FilesModel; }
    // Names start again at clip0 with each call, so a test that adds twice clears the list in
    // between. A failed ASSERT leaves only this helper; the calling test runs on.
    void Add(int count) {
        for (int i = 0; i < count; ++i) {
            std::string error;
            ASSERT_EQ(List.AddFilesToList("/in/clip" + std::to_string(i) + ".avi", 0, 0, error),
                      TAddOutcome::Added);
        }
    }
    // Replaces the selection: the old one is cleared, then each row is added to it. The current
    // index is not moved, and an empty list just leaves nothing selected.
    void Select(std::initializer_list<int> rows) {
        Controls.lvFiles->clearSelection();
        for (int row : rows)
            Controls.lvFiles->selectionModel()->select(
                Model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Read from the job list and not from the model, so the order tests see what the commands did
    // to the jobs themselves.
    QStringList Inputs() const {
        QStringList names;
        for (int i = 0; i < List.Count(); ++i)
            names << QString::fromStdString(List.Row(i).Caption);
        return names;
    }

    fs::path Folder;
    QWidget Window;
    TMainControls Controls{&Window};
    QMenuBar MenuBar{&Window};
    TMainMenus Menus{&MenuBar, &Window};
    test::TFakeSource Source;
    test::TFakeEngine Engine;
    TJobList List{Source, Engine};
    TWindowStatus Status{Controls, Menus};
    TListCommands Commands{&Window, *Controls.lvFiles, Status, List, nullptr, nullptr};
    // Lives as long as the test and is not emptied between steps, so the message counts in a test
    // add up.
    TMessageRecorder Messages;
};

// The regions the widget is asked to paint.
class TPaintRecorder : public QObject {
public:
    explicit TPaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion Painted;

protected:
    // Joins the regions of the paint events seen so far. Returning false lets the event go on to
    // the widget; true would swallow it and the view would not paint.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_F(FileListTest, TheTableViewsTheJobsAndAProgressEventChangesOnlyItsRow) {
    List.SetOutputFolder(Folder.string());
    Add(3);
    ASSERT_EQ(Model().rowCount(), 3);
    EXPECT_EQ(Model().index(1, 0).data().toString(), "clip1.avi");
    EXPECT_EQ(Model().index(1, 1).data().toString(), "01:30");
    EXPECT_EQ(Model().index(1, 3).data().toString(), "clip1.mp4");
    EXPECT_EQ(Model().index(1, 5).data().toString(), "00:00/00:00");
    EXPECT_EQ(Model().index(1, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignLeft | Qt::AlignVCenter);

    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    QTableView* view = Controls.lvFiles;
    ASSERT_TRUE(view->isVisible());
    // Lets paints still pending from showing the window run before the recorder is installed;
    // otherwise they would count as painting caused by the progress event.
    QApplication::processEvents();
    TPaintRecorder paints(view->viewport());
    QSignalSpy changed(&Model(), &QAbstractItemModel::dataChanged);
    List.SetProgress(2, {"45", "00:10/00:12", "1.20MB", "10"});
    ASSERT_EQ(changed.count(), 1);
    // The signal's first two arguments are the top left and bottom right index, so row 2 in both
    // means the change covers that row alone.
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(Model().index(2, 4).data().toString(), "45");
    // The view repaints later, from the event loop, so the region is still empty right after
    // SetProgress and has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.Painted.isEmpty(); }, 2000));
    // The row's band across the viewport, with a margin for the grid lines that border it.
    const QRect cell = view->visualRect(Model().index(2, 0));
    const QRect row(0, cell.top() - 2, view->viewport()->width(), cell.height() + 4);
    // The bounding rectangle spans separate regions too, so painting row 0 as well as row 2 would
    // stretch it beyond the band and fail the check.
    const QRect painted = paints.Painted.boundingRect();
    EXPECT_TRUE(row.contains(painted)) << "painted " << painted.top() << ".." << painted.bottom()
                                       << ", the row " << row.top() << ".." << row.bottom();

    // QAbstractItemModel's own setHeaderData stores nothing and returns false, so the new caption
    // can be read back only because the model keeps it.
    Model().setHeaderData(3, Qt::Horizontal, "Ausgabe");
    EXPECT_EQ(Model().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Ausgabe");
}

TEST(FilesDelegateTest, BarPercentage) {
    // Positions outside the range are clamped: -5 gives 0 and 120 gives 100. Halves go to the even
    // neighbour, so 44.5 gives 44 but 45.5 gives 46. A maximum of 0 counts as full, which also
    // avoids dividing by zero.
    const struct {
        double Position, Maximum;
        int Expected;
    } cases[] = {{0, 100, 0},     {-5, 100, 0},    {45, 100, 45},   {44.5, 100, 44},
                 {45.5, 100, 46}, {100, 100, 100}, {120, 100, 100}, {0, 0, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(BarPercentage(c.Position, c.Maximum), c.Expected)
            << c.Position << "/" << c.Maximum;
}

TEST_F(FileListTest, RowsAreDrawnInTheirColoursWithTheirBars) {
    List.SetOutputFolder(Folder.string());
    Add(3);
    List.SetProgress(0, {"100", "", "", ""});
    List.SetProgress(1, {"---", "", "", ""});
    // Row 2 would have the even colour by its index, so finding the selected colour there shows
    // that the selection takes precedence.
    Select({2});
    Window.show();
    const QImage image = Controls.lvFiles->viewport()->grab().toImage();
    // Samples a cell at dx pixels from its left edge, halfway down. Widget coordinates are used as
    // image coordinates, which holds at a device pixel ratio of 1.
    const auto pixel = [&](int row, int column, int dx) {
        const QRect cell = Controls.lvFiles->visualRect(Model().index(row, column));
        return QColor(image.pixel(cell.left() + dx, cell.center().y()));
    };
    EXPECT_EQ(pixel(0, 1, 3), RowColors::Even);
    EXPECT_EQ(pixel(1, 1, 3), RowColors::Odd);
    EXPECT_EQ(pixel(2, 1, 3), RowColors::Selected);
    // Bars: frame 2 pixels in, fill 4 pixels in; "100" is full, "---" empty.
    EXPECT_EQ(pixel(0, 4, 5), RowColors::Bar);
    EXPECT_EQ(pixel(1, 4, 5), RowColors::Odd);
    // An empty bar still gets its frame: at 2 pixels in there is the frame's colour, while at 5
    // pixels in, inside it, the row's own colour shows.
    EXPECT_EQ(pixel(1, 4, 2), RowColors::BarFrame);
}

// A selected row's frame runs through the font's descent: a name's underscores are drawn over it,
// so the name shows no fewer dark pixels selected than not.
TEST_F(FileListTest, UnderscoresShowInASelectedRow) {
    List.SetOutputFolder(Folder.string());
    // The same file name in two folders gives two jobs with the same caption, so the two name
    // cells differ in their row and selection but not in their text.
    for (const char* name : {"/in/a/sea_at_dawn.avi", "/in/b/sea_at_dawn.avi"}) {
        std::string error;
        ASSERT_EQ(List.AddFilesToList(name, 0, 0, error), TAddOutcome::Added);
    }
    Select({1});
    Window.show();
    const QImage image = Controls.lvFiles->viewport()->grab().toImage();
    const auto darkPixels = [&](int row) {
        const QRect cell = Controls.lvFiles->visualRect(Model().index(row, 0));
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // A pixel is dark when its brightest channel is below 90: (80, 80, 80) counts,
                // (80, 80, 200) does not, which leaves out strongly coloured pixels.
                count += std::max({pixel.red(), pixel.green(), pixel.blue()}) < 90;
            }
        return count;
    };
    // Without this check the comparison below would also hold if no text were drawn at all, as 0
    // >= 0.
    EXPECT_GT(darkPixels(0), 0);
    EXPECT_GE(darkPixels(1), darkPixels(0));
}

// The controls follow the rows and the selection as they change, in every state of the window.
TEST_F(FileListTest, EnablingFollowsTheRowsTheSelectionAndTheState) {
    List.SetOutputFolder(Folder.string());
    // Without merging, one selected row can move if there is another row, and two selected rows
    // can be removed or edited but not renamed. With merging on, the last row stands apart: of 2
    // rows, row 0 has nothing to change places with; of 3, it can move; and row 2, the last, can
    // only be renamed.
    const struct {
        int Rows;
        std::initializer_list<int> Selected;
        bool Merge;
        bool UpDown, Remove, Rename, Edit;
    } cases[] = {
        {1, {}, false, false, false, false, false}, {1, {0}, false, false, true, true, true},
        {2, {1}, false, true, true, true, true},    {3, {0, 1}, false, false, true, false, true},
        {2, {0}, true, false, true, true, true},    {3, {0}, true, true, true, true, true},
        {3, {2}, true, false, false, true, false},
    };
    for (const auto& c : cases) {
        // Each case starts with merging off and an empty list, so nothing carries over from the
        // case before. Merging is switched on after the rows are in and before the selection is
        // made.
        Status.SetMergeMode(false);
        List.Clear();
        Add(c.Rows);
        Status.SetMergeMode(c.Merge);
        Select(c.Selected);
        const std::string at = std::to_string(c.Rows) + " rows, " +
                               std::to_string(c.Selected.size()) + " selected, merge " +
                               std::to_string(c.Merge);
        EXPECT_EQ(Controls.btnUp->isEnabled(), c.UpDown) << at;
        EXPECT_EQ(Menus.pupmenuDown->isEnabled(), c.UpDown) << at;
        EXPECT_EQ(Controls.btnRemove->isEnabled(), c.Remove) << at;
        EXPECT_EQ(Menus.MainMenuRename->isEnabled(), c.Rename) << at;
        EXPECT_EQ(Controls.btnEdit->isEnabled(), c.Edit) << at;
    }
    Status.SetMergeMode(false);
    EXPECT_TRUE(Controls.chkMergeAll->isEnabled());
    Status.SetActivity(TActivity::Adding);
    EXPECT_FALSE(Menus.pupmenuAddfolder3->isEnabled());
    EXPECT_FALSE(Controls.btnStart->isEnabled());
    Status.SetActivity(TActivity::Converting);
    // Relies on the row selected by the last case of the table, which stays selected until
    // Select({}) below.
    EXPECT_TRUE(Menus.menuStopSelected->isEnabled()) << "a row is selected";
    Select({});
    EXPECT_FALSE(Menus.menuStopSelected->isEnabled());
    EXPECT_TRUE(Controls.btnStop->isEnabled());
    Status.SetActivity(TActivity::Idle);
    EXPECT_TRUE(Controls.btnAdd->isEnabled());
    EXPECT_FALSE(Controls.btnStop->isEnabled());
}

TEST_F(FileListTest, RemoveUpDownAndClearKeepTheSelectionWhereTheUserExpectsIt) {
    List.SetOutputFolder(Folder.string());
    Add(4);
    // Start is switched on beforehand, so that finding it off after Clear does not just reflect
    // how it began.
    Controls.btnStart->setEnabled(true);
    Select({1, 3});
    // Rows 1 and 3 must both refer to the list as it was selected. Once clip1 is gone, clip3
    // stands at row 2, so removing from the front without adjusting the index would miss it.
    Commands.Remove();
    EXPECT_EQ(Inputs(), QStringList({"clip0.avi", "clip2.avi"}));

    Select({0});
    Commands.Down();
    EXPECT_EQ(Inputs(), QStringList({"clip2.avi", "clip0.avi"}));
    // The selection travels with the moved file, so repeating the command goes on moving clip0 and
    // not the file that took its place.
    EXPECT_EQ(Status.SelectedRow(), 1);
    Commands.Down(); // already last
    Commands.Up();
    EXPECT_EQ(Inputs(), QStringList({"clip0.avi", "clip2.avi"}));
    EXPECT_EQ(Status.SelectedRow(), 0);
    // The engine has its own list of inputs, which must follow each removal and move or its order
    // would no longer match the rows.
    EXPECT_EQ(Engine.Inputs, List.FInFileList());

    Commands.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_TRUE(Controls.btnAdd->isEnabled());
    EXPECT_FALSE(Controls.btnStart->isEnabled());
    EXPECT_FALSE(Controls.btnClear->isEnabled());
}

TEST_F(FileListTest, TheRenameEditorDropsForbiddenCharactersAndReportsRefusals) {
    List.SetOutputFolder(Folder.string());
    Add(2);
    // Puts the name on disk but not in the list, so the two refusals below have different causes:
    // "taken" meets an existing file, "clip1" the output of the other row.
    std::ofstream(Folder / "taken.mp4") << "x";
    // A child widget of a hidden window is not visible, so the isVisible checks on the editor need
    // the window shown.
    Window.show();
    Select({0});
    TRenameEditor& editor = Commands.RenameEditor();
    editor.Open(0);
    QLineEdit* edit = editor.Editor();
    ASSERT_TRUE(edit->isVisible());
    // The editor offers the name without its extension, wholly selected, so the first key typed
    // replaces it. Of "a:b?c" the colon and question mark are dropped, leaving "abc".
    EXPECT_EQ(edit->text(), "clip0");
    EXPECT_EQ(edit->selectedText(), "clip0");
    QTest::keyClicks(edit, "a:b?c");
    EXPECT_EQ(edit->text(), "abc");

    edit->setText("taken");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Text,
              "taken.mp4 :  : This file already exists, cannot be renamed. ");
    EXPECT_TRUE(edit->isVisible()); // Enter keeps a refused name open
    edit->setText("clip1");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(Messages.Messages().size(), 2u);
    EXPECT_TRUE(Messages.Messages()[1].Text.endsWith(
        "This file is already in the list, cannot be renamed. "));
    // Enter on an empty name brings no message, so the count stays at 2, and the same editor still
    // takes the next name.
    edit->setText("");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Messages.Messages().size(), 2u);
    edit->setText("final");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(List.Row(0).SubItems[siOutput], "final.mp4");
    // Row 1 was not renamed, so equal values show that the rename left row 0's output size as an
    // untouched job has it.
    EXPECT_EQ(List.Row(0).SubItems[siOutSize], List.Row(1).SubItems[siOutSize]);
}

TEST_F(FileListTest, AddingReportsWhatCouldNotBeAddedAndAddsTheRest) {
    const fs::path media = Folder / "media";
    fs::create_directories(media / "sub");
    for (const char* name : {"b.avi", "A.avi", "bad.txt", "sub/c.avi"})
        std::ofstream(media / name) << "x";
    // The single byte E9 is not valid UTF-8, so a detour through a UTF-8 QString would replace it
    // and the path would no longer name the file.
    const std::string latin1 = (Folder / "caf\xe9.avi").string();
    std::ofstream(latin1) << "x";
    // A dropped folder, something that is neither file nor folder, and a Latin-1 name, which
    // arrives percent-encoded and must keep its bytes.
    QMimeData mime;
    mime.setData("text/uri-list", "file://" + QByteArray::fromStdString(media.string()) +
                                      "\r\nfile:///no/such/thing\r\nfile://" +
                                      QByteArray::fromStdString(Folder.string()) +
                                      "/caf%E9.avi\r\n");
    const std::vector<std::string> paths = DroppedPaths(mime);
    EXPECT_EQ(paths, (std::vector<std::string>{media.string(), "/no/such/thing", latin1}));

    QStringList failures;
    // The failure list is modal and AddPaths does not return until it closes, so the box has to be
    // read and closed from a timer that fires meanwhile.
    QTimer poll; // closes the failure list once it is shown
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        auto* list = box ? box->findChild<QListWidget*>() : nullptr;
        // Until the box and its list are on screen a tick does nothing and the next one looks
        // again.
        if (!list || !list->isVisible()) return;
        for (int i = 0; i < list->count(); ++i)
            failures << list->item(i)->text();
        box->close();
        poll.stop();
    });
    poll.start(20);
    Commands.AddPaths(paths, true);

    // The folder's own files (no subfolders), sorted without case, then the dropped file.
    ASSERT_EQ(List.Count(), 3);
    // The third caption is left out because its name is not UTF-8; the line below compares that
    // name byte for byte instead.
    EXPECT_EQ(Inputs().mid(0, 2), QStringList({"A.avi", "b.avi"}));
    EXPECT_EQ(List.Record(2).FileName, latin1);
    EXPECT_EQ(failures, QStringList({QString::fromStdString((media / "bad.txt").string()),
                                     "/no/such/thing"}));
    EXPECT_TRUE(Controls.btnAdd->isEnabled());
    EXPECT_TRUE(Controls.btnStart->isEnabled());
}

TEST_F(FileListTest, AnUnusableOutputFolderAddsNothingAndOffersTheSettings) {
    List.SetOutputFolder("/no/such/folder");
    QSignalSpy settings(&Commands, &TListCommands::SettingsRequested);
    // The output folder is checked before a path joins the list, so the outcome is no row, one
    // error and one request for the settings.
    Commands.AddPaths({"/in/a.avi"}, false);
    EXPECT_EQ(List.Count(), 0);
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_EQ(Messages.Messages()[0].Kind, TMessageKind::Error);
    EXPECT_TRUE(Messages.Messages()[0].Text.contains("output folder is invalid"));
    ASSERT_EQ(settings.count(), 1);
    EXPECT_EQ(settings[0][0].toInt(), 1);
}

} // namespace
} // namespace lumavid

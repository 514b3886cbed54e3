/*
 * Drives TJobList with a fake source and a fake engine, and checks that its rows, records, file
 * lists and engine tasks stay in step as jobs are added, rebuilt, renamed, removed, settled and
 * reloaded. The fixture owns the records, source and engine that the list is built over, so a test
 * can look behind the list or change a record directly. The output folder is real: a test writes a
 * file under a row's working name to stand for a conversion, then settles or reloads and reads
 * what lies under the final names. FindFiles is tested at the end on a folder tree of its own.
 */
#include "core/list/JobList.h"

#include "core/list/FindFiles.h"
#include "core/list/RenameRules.h"
#include "core/list/SavedListJournal.h"
#include "support/FakeJobs.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace lumavid {
namespace {

namespace fs = std::filesystem;
using test::TFakeEngine;
using test::TFakeSource;

class JobListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs that run at the same time out of
        // each other's folder.
        Folder = fs::temp_directory_path() /
                 ("joblist-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        // This has to come before the first Add, because the names given to outputs depend on the
        // files already in the folder.
        List.SetOutputFolder(Folder.string());
    }
    void TearDown() override { fs::remove_all(Folder); }

    // A failed ASSERT returns from this helper alone, so the calling test goes on with one row
    // fewer than it expects.
    void Add(const std::string& file) {
        std::string error;
        ASSERT_EQ(List.AddFilesToList(file, 0, 0, error), TAddOutcome::Added) << error;
    }
    std::string Out(int i) const { return List.Row(i).SubItems[siOutput]; }
    // InStep is the list's own view of itself; the second check compares it with the inputs the
    // fake engine holds, which the list could get wrong without noticing.
    void ExpectInStep() const {
        std::string why;
        EXPECT_TRUE(List.InStep(&why)) << why;
        EXPECT_EQ(Engine.Inputs, List.FInFileList());
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path) << text;
    }

    fs::path Folder;
    TOutFileSetList Records;
    TFakeSource Source;
    TFakeEngine Engine;
    // Declared last because it is given the three members above: members are built in the order of
    // declaration and destroyed in reverse, so the list goes first.
    TJobList List{Records, Source, Engine};
};

TEST_F(JobListTest, AddingFillsEveryPlaceWithUniqueNames) {
    // The file on disk takes clip.mp4, so the first clip becomes clip_1.mp4. No clip_1.mp4 exists
    // on disk when the second clip is added, yet it gets clip_2.mp4, because names held by other
    // rows count as taken too.
    Write(Folder / "clip.mp4", "user's file");
    Add("/in/clip.avi");
    Add("/in/clip.mkv");
    Add("/in/other.avi");
    ExpectInStep();
    EXPECT_EQ(Out(0), "clip_1.mp4");
    EXPECT_EQ(Out(1), "clip_2.mp4");
    EXPECT_EQ(Out(2), "other.mp4");
    // Working names are numbered apart from the final names: the first row has no number and the
    // second has 1, whatever their outputs are called.
    EXPECT_EQ(List.Row(0).SubItems[siWorking], "~temp.mp4");
    EXPECT_EQ(List.Row(1).SubItems[siWorking], "~temp1.mp4");
    EXPECT_EQ(List.Row(0).Caption, "clip.avi");
    EXPECT_EQ(List.Row(0).SubItems[siDuration], "01:30");
    EXPECT_EQ(List.Row(0).SubItems[siTime], "00:00/00:00");
    EXPECT_EQ(List.FOutFileAorV()[0], "1");
    EXPECT_EQ(List.FFolderList()[0], Folder.string());
    EXPECT_EQ(Records.Count(), 3);
}

TEST_F(JobListTest, FailuresLeaveTheListUnchanged) {
    Add("/in/a.avi");
    std::string error;
    EXPECT_EQ(List.AddFilesToList("/in/bad.txt", 0, 0, error), TAddOutcome::NotOpened);
    EXPECT_EQ(error, "Unknown format");
    EXPECT_EQ(List.AddFilesToList("/in/refuse.avi", 0, 0, error), TAddOutcome::Refused);
    EXPECT_EQ(error, "Cannot convert, error: refused");
    // This is a copy, so the edit reaches the list only through RebuildJob. When the engine
    // refuses the new input, the old record and the old task must both still be there.
    TOutFileSet record = List.Record(0);
    record.FileName = "/in/refuse.avi";
    EXPECT_FALSE(List.RebuildJob(0, record, error));
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Record(0).FileName, "/in/a.avi");
    ExpectInStep();
}

TEST_F(JobListTest, RebuildKeepsTheNameAndReplacesTheTask) {
    Add("/in/a.avi");
    Add("/in/b.avi");
    TOutFileSet record = List.Record(0);
    record.ProfileCategory = 3;
    std::string error;
    ASSERT_TRUE(List.RebuildJob(0, record, error)) << error;
    EXPECT_EQ(List.Record(0).ProfileCategory, 3);
    // The job's own name must not count as taken during a rebuild, or a.mp4 would turn into
    // a_1.mp4.
    EXPECT_EQ(Out(0), "a.mp4");
    ExpectInStep();
}

TEST_F(JobListTest, RenameRules) {
    Add("/in/a.avi");
    Add("/in/b.avi");
    // The two refusals have separate causes: taken.mp4 exists on disk but in no row, while b.mp4
    // is the name of row 1 and has no file yet.
    Write(Folder / "taken.mp4", "x");
    EXPECT_EQ(List.CheckRename(0, "", ".mp4"), TRenameCheck::Empty);
    EXPECT_EQ(List.CheckRename(0, "taken", ".mp4"), TRenameCheck::FileExists);
    EXPECT_EQ(List.CheckRename(0, "b", ".mp4"), TRenameCheck::InList);
    EXPECT_EQ(List.CheckRename(0, "a", ".mp4"), TRenameCheck::Accepted); // its own name
    EXPECT_FALSE(List.Rename(0, "b", ".mp4"));
    EXPECT_TRUE(List.Rename(0, "new", ".mp4"));
    EXPECT_EQ(Out(0), "new.mp4");
    // The name is kept both in the row and in the record, so a rename has to change the two
    // together.
    EXPECT_EQ(List.Record(0).OutputFileName, "new.mp4");
    for (char32_t c : std::u32string_view(U"\"*/:<>?\\|"))
        EXPECT_TRUE(IsForbiddenNameChar(c));
    EXPECT_FALSE(IsForbiddenNameChar(U'a'));
    EXPECT_FALSE(IsForbiddenNameChar(U'é'));
}

// A job that has not run has no working file; a file of its working name is someone else's (a
// conversion of another program that has just created it, still empty) and stays.
TEST_F(JobListTest, RemovingJobsLeavesTheFilesOfTheirWorkingNames) {
    Add("/in/a.avi");
    Add("/in/b.avi");
    Add("/in/c.avi");
    EXPECT_TRUE(fs::is_empty(Folder));
    // The files are written after the adds, so the rows already hold these three names. Remove
    // then meets ~temp.mp4, the rebuild of b meets ~temp1.mp4, and Clear drops the jobs that are
    // left.
    Write(Folder / "~temp.mp4", "");
    Write(Folder / "~temp1.mp4", "");
    Write(Folder / "~temp2.mp4", "");
    List.Remove(0);
    std::string error;
    // Removing row 0 moved the later rows up, so row 0 is now b.
    const TOutFileSet record = List.Record(0);
    ASSERT_TRUE(List.RebuildJob(0, record, error)) << error;
    List.Clear();
    for (const char* name : {"~temp.mp4", "~temp1.mp4", "~temp2.mp4"})
        EXPECT_TRUE(fs::exists(Folder / name)) << name;
    EXPECT_EQ(List.Count(), 0);
    ExpectInStep();
}

TEST_F(JobListTest, ReloadGivesFinalNamesButNeverReplacesAUsersFile) {
    Add("/in/a.avi");
    Add("/in/b.avi");
    Add("/in/c.avi");
    Write(Folder / "~temp.mp4", "run 1 a");
    Write(Folder / "~temp1.mp4", "run 1 b"); // c wrote nothing
    // The user's files appear after the rows were named b.mp4 and c.mp4, so the clash comes to
    // light only in the reload. There b's output moves on to b_1.mp4, while c has no working file
    // and c.mp4 is left alone.
    Write(Folder / "b.mp4", "user's b");
    Write(Folder / "c.mp4", "user's c");

    EXPECT_TRUE(List.ReLoadList().empty());
    ExpectInStep();
    auto read = [this](const char* name) {
        std::ifstream in(Folder / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read("a.mp4"), "run 1 a");
    EXPECT_EQ(read("b.mp4"), "user's b");
    EXPECT_EQ(read("b_1.mp4"), "run 1 b");
    EXPECT_EQ(Out(1), "b_1.mp4");
    EXPECT_EQ(read("c.mp4"), "user's c");
    EXPECT_EQ(Source.Builds, 6); // each job built once per add and once per reload

    // A second run on the same rows converts into new names: the first run's outputs stay.
    Write(Folder / List.Row(0).SubItems[siWorking], "run 2 a");
    EXPECT_TRUE(List.ReLoadList().empty());
    EXPECT_EQ(read("a.mp4"), "run 1 a");
    EXPECT_EQ(read("a_1.mp4"), "run 2 a");
    EXPECT_EQ(Out(0), "a_1.mp4");
    ExpectInStep();
}

// Each job's output is named when its task ends; the reload after the run leaves it alone, even
// when a file of another program now has the old working name. An output that cannot be named
// fails its job and is kept.
TEST_F(JobListTest, OutputsAreSettledAtTheirJobsEndOnce) {
    Add("/in/a.avi");
    Add("/in/b.avi");
    Add("/in/c.avi");
    // An extension of 301 characters is longer than a file name may be on common file systems.
    // Rename accepts it, and the failure comes when the output is to get its final name.
    ASSERT_TRUE(List.Rename(2, "c", "." + std::string(300, 'x')));
    Write(Folder / "a.mp4", "user's a");
    Write(Folder / "~temp.mp4", "converted a");
    Write(Folder / "~temp2.mp4", "converted c");

    const TTaskResult finished{TTaskOutcome::Finished, {}, {}};
    EXPECT_EQ(List.SettleOutput(0, finished).Outcome, TTaskOutcome::Finished);
    EXPECT_EQ(Out(0), "a_1.mp4");
    EXPECT_TRUE(List.OutputSettled(0));
    // A settled job is saved without a working file, so nothing is left to name for it later. Row
    // 1 has not been settled and still gives its full working path.
    EXPECT_EQ(SavedJobsOf(List)[0].WorkingFile, "");
    EXPECT_EQ(SavedJobsOf(List)[1].WorkingFile, (Folder / "~temp1.mp4").string());
    const TTaskResult unnamed = List.SettleOutput(2, finished);
    EXPECT_EQ(unnamed.Outcome, TTaskOutcome::Failed);
    EXPECT_NE(unnamed.Message.find((Folder / "~temp2.mp4").string()), std::string::npos)
        << unnamed.Message;
    // Settling row 0 again reports the same outcome and must not look for the working file a
    // second time.
    EXPECT_EQ(List.SettleOutput(0, finished).Outcome, TTaskOutcome::Finished); // once only
    ExpectInStep();

    // Row 0 once had this working name. Its output is settled, so the reload must not take the new
    // file for a result of that job.
    Write(Folder / "~temp.mp4", "another program's working file");
    const std::vector<std::string> failures =
        List.ReLoadList({finished, {TTaskOutcome::NotStarted, {}, {}}, unnamed});
    // The results are passed in row order. The failure of c is already in the result that
    // SettleOutput returned, so the reload does not report it again.
    EXPECT_TRUE(failures.empty());
    auto read = [this](const char* name) {
        std::ifstream in(Folder / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read("a.mp4"), "user's a");
    EXPECT_EQ(read("a_1.mp4"), "converted a");
    EXPECT_EQ(read("~temp.mp4"), "another program's working file");
    EXPECT_EQ(read("~temp2.mp4"), "converted c");
    EXPECT_FALSE(fs::exists(Folder / "b.mp4"));
    ExpectInStep();
}

// The reload names what was not named at its end, and tells of an output it cannot name.
TEST_F(JobListTest, ReloadReportsAnOutputThatCannotBeNamed) {
    Add("/in/c.avi");
    ASSERT_TRUE(List.Rename(0, "c", "." + std::string(300, 'x')));
    Write(Folder / "~temp.mp4", "converted c");
    // Nothing was settled before this call, so the reload does the naming itself. The message has
    // to give the path of the kept file, as the row's final name leads to no file.
    const std::vector<std::string> failures = List.ReLoadList();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("kept as " + (Folder / "~temp.mp4").string()), std::string::npos)
        << failures[0];
    EXPECT_TRUE(fs::exists(Folder / "~temp.mp4"));
}

TEST_F(JobListTest, ReloadRemovesJobsThatCannotBeMadeAgain) {
    Add("/in/a.avi");
    Add("/in/b.avi");
    TOutFileSet record = List.Record(0);
    // The input vanished: the record now names a file the source cannot open.
    record.FileName = "/in/bad.avi";
    // Records is the object the list works on, so this changes the job's record while the row
    // still shows /in/a.avi. That is why the failure below names a.avi and not bad.avi.
    Records[0] = record;
    const std::vector<std::string> failures = List.ReLoadList();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "/in/a.avi: Unknown format");
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Record(0).FileName, "/in/b.avi");
}

// Random sequences of every command keep the places in step and the names unique.
TEST_F(JobListTest, RandomCommandsKeepEveryPlaceInStep) {
    // The fixed seed gives the same sequence in each run, so the step number in a failure message
    // is enough to reproduce it.
    std::mt19937 random(1234);
    // The inputs a.avi and a.mkv compete for one output name, and the bad and refused files bring
    // in the failing paths, whose results are ignored here because the list must stay in step
    // either way.
    const char* inputs[] = {"/in/a.avi",   "/in/a.mkv",      "/in/b.avi",
                            "/in/bad.avi", "/in/refuse.avi", "/in/C.wav"};
    for (int step = 0; step < 3000; ++step) {
        const int n = List.Count();
        // An empty list gives 0, which is no valid row, so the commands that need a row test n
        // first.
        const int pick = n ? int(random() % unsigned(n)) : 0;
        const int other = n ? int(random() % unsigned(n)) : 0;
        std::string error;
        switch (random() % 9) {
        case 0:
        case 1:
            List.AddFilesToList(inputs[random() % std::size(inputs)], 0, 0, error);
            break;
        case 2:
            if (n) List.Remove(pick);
            break;
        case 3:
            if (n) List.Exchange(pick, other);
            break;
        case 4:
            if (n) {
                TOutFileSet record = List.Record(pick);
                record.FileName = inputs[random() % std::size(inputs)];
                List.RebuildJob(pick, record, error);
            }
            break;
        case 5:
            // Four possible names make clashes frequent, so refused renames are covered as well as
            // accepted ones.
            if (n) List.Rename(pick, "r" + std::to_string(random() % 4), ".mp4");
            break;
        case 6:
            if (n) List.SetProgress(pick, {"50", "00:01/00:01", "1.00MB", "1"});
            break;
        case 7:
            if (random() % 4 == 0) List.ReLoadList();
            break;
        case 8:
            // Clearing happens in about one step of 180, which lets the list grow between clears.
            if (random() % 20 == 0) List.Clear();
            break;
        }
        std::string why;
        ASSERT_TRUE(List.InStep(&why)) << "step " << step << ": " << why;
        ASSERT_EQ(Engine.Inputs, List.FInFileList()) << "step " << step;
        std::set<std::string> finals, working;
        // A set refuses a second equal entry, so a name shared by two rows fails at the step that
        // caused it.
        for (int i = 0; i < List.Count(); ++i) {
            ASSERT_TRUE(finals.insert(Out(i)).second) << "step " << step << ": " << Out(i);
            ASSERT_TRUE(working.insert(List.FOutFileList()[i]).second) << "step " << step;
        }
    }
}

TEST(FindFilesTest, SortsWithoutCaseAndListsFilesBeforeSubfolders) {
    const fs::path root = fs::temp_directory_path() / ("findfiles-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / "Alpha");
    // The byte E9 on its own is not valid UTF-8; such a name must come back with its bytes
    // unchanged. It sorts after c.AVI because a dot comes before the letter a.
    for (const fs::path& file :
         {root / "b.avi", root / "A.avi", root / "c.AVI", root / "sub" / "x.mp3",
          root / "sub" / "deeper" / "y.mp3", root / "Alpha" / "z.wav", root / "caf\xe9.avi"})
        std::ofstream(file) << "x";
    // The link leads back to the root. If the search followed it, the same files would turn up
    // again under sub/loop.
    fs::create_directory_symlink(root, root / "sub" / "loop");
    const std::string r = root.string();

    EXPECT_EQ(FindFiles(r, false), (std::vector<std::string>{r + "/A.avi", r + "/b.avi",
                                                             r + "/c.AVI", r + "/caf\xe9.avi"}));
    // Blanks around the path and the slash at its end are dropped, so the results hold no double
    // slash. A folder's own files come before those of its subfolders: sub/x.mp3 before
    // sub/deeper/y.mp3.
    EXPECT_EQ(
        FindFiles(" " + r + "/ ", true),
        (std::vector<std::string>{r + "/A.avi", r + "/b.avi", r + "/c.AVI", r + "/caf\xe9.avi",
                                  r + "/Alpha/z.wav", r + "/sub/x.mp3", r + "/sub/deeper/y.mp3"}));
    EXPECT_TRUE(FindFiles(r + "/missing", true).empty());
    fs::remove_all(root);
}

} // namespace
} // namespace lumavid

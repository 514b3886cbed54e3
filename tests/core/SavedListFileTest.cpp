/*
 * Checks how the job list outlives the program. The first fixture works on the list file itself:
 * saving, loading, reading lists of the first version, setting unreadable ones aside, and tidying
 * up the working files of an interrupted run. The second one puts a job list, a journal and a
 * store together: the list reports each change to the journal, which either asks for a later save
 * or writes at once, and the tests then read the file back to see what a restart would find.
 */
#include "core/list/SavedListFile.h"

#include "core/list/JobList.h"
#include "core/list/SavedListJournal.h"
#include "support/FakeJobs.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace lumavid {
namespace {

namespace fs = std::filesystem;

class SavedListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process number and test name keep tests that run at the same time out of each other's
        // folders.
        Folder = fs::temp_directory_path() /
                 ("joblist-store-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an ended run with the same process number may have left.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string File(const std::string& name) const { return (Folder / name).string(); }
    // Binary mode keeps line ends and odd bytes exactly as given, which the comparisons rely on.
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A missing file reads as an empty string, so tests that care about the difference ask
    // fs::exists as well.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path Folder;
};

// Every field away from its start value, and bytes that need care: a Latin-1 name (not UTF-8),
// line breaks, "%" and "=".
std::vector<TSavedJob> SampleJobs() {
    // The jobs are compared as a whole after loading, so a field that is not saved or not read
    // shows up only if it differs here from its start value.
    TSavedJob job{TOutFileSet(TEditSettings{}), TJobState::Running, "/out/~temp1.mp4"};
    TOutFileSet& r = job.Record;
    r.FileName = "/in/caf\xE9 50%=half.avi";
    r.OutputFileName = "caf\xE9.mp4";
    r.ProfileCategory = 4;
    r.ProfileItem = 2;
    r.TrimStart = 1'500'000;
    // The largest 64-bit value, which must not overflow when read back.
    r.TrimEnd = 9'223'372'036'854'775'807;
    r.StartPositionFrames = -3;
    r.TrimOn = true;
    r.Norm = 2;
    r.AspectRatio = 4;
    r.VolumeOn = r.CropOn = r.PadOn = true;
    r.FlipVertical = r.FlipHorizontal = r.Negate = true;
    r.ScaleOn = r.RotateOn = r.TimestampsOn = true;
    r.ImageOverlayOn = r.TextOverlayOn = r.CopyTimestamps = true;
    r.Volume = 512;
    r.CropTop = 1, r.CropBottom = 2, r.CropLeft = 3;
    r.CropRight = 4;
    r.PadTop = 5, r.PadBottom = 6, r.PadLeft = 7;
    r.PadRight = 8;
    r.ScaleSize = "640:480", r.RotateAngle = "90", r.TimestampExpression = "2*PTS";
    r.ImageOverlayFile = "/pics/logo.png";
    r.ImageOverlayLeft = 11, r.ImageOverlayTop = 12;
    r.ImageTransparentColor = MakeColor(1, 2, 3);
    r.ImageOpacity = 200;
    r.TextOverlay = "line one\nline two\r\n\ttabbed";
    r.TextOverlayLeft = 13, r.TextOverlayTop = 14;
    r.TextOverlayFont = {MakeColor(9, 8, 7), "DejaVu Sans", 22, TFontStyles(3)};
    r.NormaliseLoudness = true;
    r.LoudnessTarget = -23;
    r.CopyFittingStreams = false;
    r.TargetSizeBytes = 25000000;
    r.QualityTargetOn = true;
    r.QualityTarget = 0.97;
    r.QualitySetting = 26.5;
    r.QualitySearchKey = "/in/a.mp4|x|0.97";

    std::vector<TSavedJob> jobs{job};
    // The states the first job does not have, with records left at their start values, so that
    // those survive a save too.
    TJobState states[] = {TJobState::Waiting, TJobState::Finished, TJobState::Failed,
                          TJobState::Stopped};
    for (TJobState state : states)
        jobs.push_back({TOutFileSet(TEditSettings{}), state, "/out/~temp.mp3"});
    return jobs;
}

TEST_F(SavedListFileTest, SavedJobsReadBackExactly) {
    const std::vector<TSavedJob> jobs = SampleJobs();
    TSavedListFile store(File("data/JobList.dat")); // the folder is made on the first save
    store.Save(jobs);
    const std::string text = Read(store.FileName());
    EXPECT_TRUE(text.starts_with("LumavidJobList 2\n"));
    // Line breaks and tabs are written as "%" and two hex digits, so a value always stays on one
    // line and cannot be taken for another field.
    EXPECT_NE(text.find("\nTextOverlay=line one%0Aline two%0D%0A%09tabbed\n"), std::string::npos);
    EXPECT_NE(text.find("\nNormaliseLoudness=1\nLoudnessTarget=-23\nTargetSizeBytes=25000000\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nCopyFittingStreams=0\n"), std::string::npos);

    // A save cut off by a crash left its temporary file; other files stay.
    for (const char* name : {"data/.JobList.dat.Ab12Cd", "data/.JobList.dat.bad", "data/notes"})
        std::ofstream(File(name)) << "x";
    const TSavedListLoad load = store.Load();
    ASSERT_EQ(load.Kind, TSavedListLoad::TKind::Read);
    EXPECT_EQ(load.Jobs, jobs);
    EXPECT_TRUE(fs::exists(store.FileName()));
    // Load removes a leftover named like a temporary file of the save, here with six characters at
    // the end. The name ending in "bad" does not fit and stays.
    EXPECT_FALSE(fs::exists(File("data/.JobList.dat.Ab12Cd")));
    EXPECT_TRUE(fs::exists(File("data/.JobList.dat.bad")));
    EXPECT_TRUE(fs::exists(File("data/notes")));

    // An empty list is a valid save; Remove is what makes Load answer None.
    store.Save({});
    EXPECT_EQ(store.Load().Jobs.size(), 0u);
    store.Remove();
    EXPECT_EQ(store.Load().Kind, TSavedListLoad::TKind::None);
}

// A list saved before loudness normalisation existed reads with it off, at the start target; one
// saved before streams were copied or target sizes existed reads with copying on and no target.
TEST_F(SavedListFileTest, AListWithoutTheLoudnessFieldsReadsWithNormalisationOff) {
    const std::string path = File("JobList.dat");
    // Only the state and the source file are given; the other fields must come from the record's
    // start values.
    Write(path, "LumavidJobList 1\nJob\nState=waiting\nFileName=/in/a.mp4\nEnd 1\n");
    const TSavedListLoad load = TSavedListFile(path).Load();
    ASSERT_EQ(load.Kind, TSavedListLoad::TKind::Read);
    ASSERT_EQ(load.Jobs.size(), 1u);
    EXPECT_FALSE(load.Jobs[0].Record.NormaliseLoudness);
    EXPECT_EQ(load.Jobs[0].Record.LoudnessTarget, kDefaultLoudnessTarget);
    EXPECT_TRUE(load.Jobs[0].Record.CopyFittingStreams);
    EXPECT_EQ(load.Jobs[0].Record.TargetSizeBytes, 0);
}

// A list written by the first version, whose keys were the edit dialog's control names and whose
// volume, crop and pad were the texts of their boxes, reads into the same jobs.
TEST_F(SavedListFileTest, AFirstVersionListReadsWithItsOldKeys) {
    const std::string path = File("JobList.dat");
    // The volume text is not a number and no key ticks its box, so it must not spoil the whole
    // list.
    Write(path, "LumavidJobList 1\nJob\nState=finished\nWorkingFile=/out/~temp.mp4\n"
                "FileName=/in/a.mp4\nOutputFileName=a.mp4\ncbxProfile1ItemIndex=2\n"
                "cbxProfile2ItemIndex=5\ntrcPreviewSelStart=1000000\ntrcPreviewSelEnd=3000000\n"
                "chkCutClipChecked=1\nedtAudioVolumeText=loud\nchkCropChecked=1\n"
                "edtCropTopText=8\nedtPadLeftText=\nchkDelphiHookTxtChecked=1\n"
                "edtDelphiHookTxtText=Hello\nTextFontName=Serif\nEnd 1\n");
    const TSavedListLoad load = TSavedListFile(path).Load();
    ASSERT_EQ(load.Kind, TSavedListLoad::TKind::Read);
    ASSERT_EQ(load.Jobs.size(), 1u);
    const TOutFileSet& r = load.Jobs[0].Record;
    EXPECT_EQ(load.Jobs[0].State, TJobState::Finished);
    EXPECT_EQ(r.OutputFileName, "a.mp4");
    // The first profile box held the category and the second the item within it.
    EXPECT_EQ(r.ProfileCategory, 2);
    EXPECT_EQ(r.ProfileItem, 5);
    EXPECT_TRUE(r.TrimOn);
    EXPECT_EQ(r.TrimStart, 1'000'000);
    EXPECT_EQ(r.TrimEnd, 3'000'000);
    EXPECT_EQ(r.Volume, 256) << "an unticked box's stale text leaves the start value";
    EXPECT_TRUE(r.CropOn);
    EXPECT_EQ(r.CropTop, 8);
    // The box was empty, which reads as 0 and not as a bad number.
    EXPECT_EQ(r.PadLeft, 0);
    EXPECT_TRUE(r.TextOverlayOn);
    EXPECT_EQ(r.TextOverlay, "Hello");
    EXPECT_EQ(r.TextOverlayFont.Name, "Serif");
}

// A list saved before quality targets existed reads with none, and no setting kept.
TEST_F(SavedListFileTest, AListWithoutTheQualityFieldsReadsWithoutATarget) {
    const std::string path = File("JobList.dat");
    Write(path, "LumavidJobList 1\nJob\nState=waiting\nFileName=/in/a.mp4\nEnd 1\n");
    const TSavedListLoad load = TSavedListFile(path).Load();
    ASSERT_EQ(load.Jobs.size(), 1u);
    EXPECT_FALSE(load.Jobs[0].Record.QualityTargetOn);
    EXPECT_EQ(load.Jobs[0].Record.QualityTarget, kDefaultQualityTarget);
    // -1 stands for no setting kept, so the next start has to search.
    EXPECT_EQ(load.Jobs[0].Record.QualitySetting, -1);
}

// A list that cannot be read is moved aside untouched and never taken for an empty one.
TEST_F(SavedListFileTest, ListsThatCannotBeReadAreSetAside) {
    // A list known to be good, to be cut short or added to, so that the damage is the only reason
    // for refusing it.
    const std::string good = SavedListText(SampleJobs());
    // One open job that the cases extend; its end line has to say 1.
    const std::string job = "LumavidJobList 1\nJob\nState=waiting\n";
    using K = TSavedListLoad::TKind;
    // The end line carries the number of jobs, which tells a complete list from a cut one. One
    // unknown key, state, number or escape refuses the whole list rather than a single job. An
    // output name may not contain a folder, as in "../x.mp4". The version in the first line
    // decides which keys are known, so an old key in a version 2 list is refused, and other
    // versions are told apart as Newer or Older.
    const struct {
        const char* Name;
        std::string Text;
        K Kind;
    } cases[] = {
        {"empty file", "", K::Unreadable},
        {"garbage", "\x7F\x45LF\x02\x01\x01\x00\xFF\xFE", K::Unreadable},
        {"cut short", good.substr(0, good.size() / 2), K::Unreadable},
        {"without its end", good.substr(0, good.rfind("End ")), K::Unreadable},
        {"wrong count", job + "End 2\n", K::Unreadable},
        {"text after the end", good + "Job\n", K::Unreadable},
        {"field before a job", "LumavidJobList 1\nState=waiting\nEnd 0\n", K::Unreadable},
        {"unknown state", "LumavidJobList 1\nJob\nState=paused\nEnd 1\n", K::Unreadable},
        {"unknown key", job + "Colour=red\nEnd 1\n", K::Unreadable},
        {"bad number", job + "cbxProfile1ItemIndex=1x\nEnd 1\n", K::Unreadable},
        {"number too large", job + "grpNormItemIndex=99999999999\nEnd 1\n", K::Unreadable},
        {"bad escape", job + "FileName=/in/%G1.avi\nEnd 1\n", K::Unreadable},
        {"final name with a folder", job + "OutputFileName=../x.mp4\nEnd 1\n", K::Unreadable},
        {"cut escape", job + "FileName=/in/%4\nEnd 1\n", K::Unreadable},
        {"bad version", "LumavidJobList one\nEnd 0\n", K::Unreadable},
        {"later version", "LumavidJobList 3\nJob\nSomethingNew=1\nEnd 1\n", K::Newer},
        {"first version's key in the second", "LumavidJobList 2\nJob\nchkCropChecked=1\nEnd 1\n",
         K::Unreadable},
        {"earlier version", "LumavidJobList 0\nEnd 0\n", K::Older},
    };
    TSavedListFile store(File("JobList.dat"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Frees the name, since otherwise the next list set aside would get a numbered one, as
        // shown after the loop.
        fs::remove(File("JobList.dat.bad"));
        Write(store.FileName(), c.Text);
        const TSavedListLoad load = store.Load();
        EXPECT_EQ(load.Kind, c.Kind);
        EXPECT_TRUE(load.Jobs.empty());
        EXPECT_EQ(load.SetAsideAs, File("JobList.dat.bad"));
        EXPECT_EQ(Read(File("JobList.dat.bad")), c.Text);
        // The list was moved, not copied, so the next save cannot overwrite the unreadable one.
        EXPECT_FALSE(fs::exists(store.FileName()));
    }
    // An earlier list set aside is kept as well.
    Write(store.FileName(), "garbage");
    // The last case left its ".bad" file in place, so this one gets the next free name.
    EXPECT_EQ(store.Load().SetAsideAs, File("JobList.dat.bad1"));
    EXPECT_TRUE(fs::exists(File("JobList.dat.bad")));
}

TEST_F(SavedListFileTest, AListThisUserCannotReadIsSetAside) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TSavedListFile store(File("JobList.dat"));
    store.Save(SampleJobs());
    // Renaming needs rights on the folder, not on the file, so the list can be moved although it
    // cannot be read.
    fs::permissions(store.FileName(), fs::perms::none);
    const TSavedListLoad load = store.Load();
    EXPECT_EQ(load.Kind, TSavedListLoad::TKind::Unreadable);
    EXPECT_EQ(load.SetAsideAs, File("JobList.dat.bad"));
}

TEST_F(SavedListFileTest, InterruptedRunKeepsFinishedOutputsAndRemovesWorkingFiles) {
    // Makes a job whose working file has its full path in the test's folder; the record holds the
    // final name alone.
    const auto job = [this](TJobState state, const std::string& working, const std::string& name) {
        TSavedJob saved{TOutFileSet(TEditSettings{}), state, File(working)};
        saved.Record.FileName = "/in/" + name;
        saved.Record.OutputFileName = name;
        return saved;
    };
    Write(File("~temp.mp4"), "finished a");
    Write(File("~temp1.mp4"), "finished b");
    // Takes the final name of the second job, so that its output has to go to "b_1.mp4" instead.
    Write(File("b.mp4"), "user's b");
    Write(File("~temp2.mp4"), "half of c");
    Write(File("~temp3.mp4"), ""); // made again after a run, never written
    Write(File("e.mp4"), "e of the run before");
    Write(File("keep.mp4"), "not a working file");
    const std::vector<TSavedJob> jobs = {
        job(TJobState::Finished, "~temp.mp4", "a.mp4"),
        job(TJobState::Finished, "~temp1.mp4", "b.mp4"),
        job(TJobState::Running, "~temp2.mp4", "c.mp4"),
        job(TJobState::Waiting, "~temp9.mp4", "d.mp4"), // never created
        job(TJobState::Finished, "~temp3.mp4", "e.mp4"),
        job(TJobState::Failed, "keep.mp4", "f.mp4"),
    };

    // Finished jobs leave the list, even the one whose working file is empty. The running, waiting
    // and failed ones come back unchanged and in their old order, ready to be run again.
    const std::vector<TSavedJob> unfinished = FinishInterruptedRun(jobs);
    ASSERT_EQ(unfinished.size(), 3u);
    EXPECT_EQ(unfinished[0], jobs[2]);
    EXPECT_EQ(unfinished[1], jobs[3]);
    EXPECT_EQ(unfinished[2], jobs[5]);
    EXPECT_EQ(Read(File("a.mp4")), "finished a");
    EXPECT_EQ(Read(File("b.mp4")), "user's b");
    EXPECT_EQ(Read(File("b_1.mp4")), "finished b");
    // The empty working file is removed without touching the output that was already there.
    EXPECT_EQ(Read(File("e.mp4")), "e of the run before");
    // The failed job names this file as its working file, but the name does not start with
    // "~temp", so it is not deleted.
    EXPECT_EQ(Read(File("keep.mp4")), "not a working file");
    for (const char* gone : {"~temp.mp4", "~temp1.mp4", "~temp2.mp4", "~temp3.mp4"})
        EXPECT_FALSE(fs::exists(File(gone))) << gone;
    EXPECT_TRUE(HasUnfinishedJobs(unfinished));
    // These two are finished, so nothing is left to offer.
    EXPECT_FALSE(HasUnfinishedJobs({jobs[0], jobs[1]}));
}

// A hand-made list names files the program never made, or reaches them by links and odd paths:
// each is left exactly as it is. A working file of the program's own naming is still tidied.
TEST_F(SavedListFileTest, InterruptedRunTouchesOnlyTheProgramsOwnWorkingFiles) {
    const fs::path elsewhere = Folder / "elsewhere";
    fs::create_directories(elsewhere);
    Write((elsewhere / "~temp_important.txt").string(), "important");
    Write((elsewhere / "~temp_notes.mp4").string(), "notes");
    Write((elsewhere / "target.mp4").string(), "link target");
    // The name fits a working file, but it is a link: neither the link nor its target may be moved
    // or deleted.
    fs::create_symlink(elsewhere / "target.mp4", Folder / "~temp5.mp4");
    Write(File("~temp6.mp4"), "reached through ..");
    Write(File("~temp4_ipod.mp4"), "converted");
    struct Case {
        TJobState State;
        std::string WorkingFile, FinalName;
    };
    // The job's word is not enough to move or delete a file. The path must be absolute and without
    // "..", the file must not be a link, and its ending must match that of the final name:
    // "~temp4_ipod.mp4" does not go with "clip.mkv". Finished jobs would move the file and the
    // others delete it, so both kinds are tried.
    const Case refused[] = {
        {TJobState::Failed, (elsewhere / "~temp_important.txt").string(), "movie_ipod.mp4"},
        {TJobState::Finished, (elsewhere / "~temp_important.txt").string(), "movie.mp4"},
        {TJobState::Finished, (elsewhere / "~temp_notes.mp4").string(), "movie.mp4"},
        {TJobState::Waiting, (elsewhere / "~temp_notes.mp4").string(), "movie.mp4"},
        {TJobState::Finished, File("~temp5.mp4"), "movie.mp4"},
        {TJobState::Failed, File("~temp5.mp4"), "movie.mp4"},
        {TJobState::Failed, (Folder / "elsewhere" / ".." / "~temp6.mp4").string(), "a.mp4"},
        {TJobState::Failed, "~temp6.mp4", "a.mp4"},
        {TJobState::Failed, File("~temp4_ipod.mp4"), "clip.mkv"},
    };
    std::vector<TSavedJob> jobs;
    for (const Case& c : refused) {
        jobs.push_back({TOutFileSet(TEditSettings{}), c.State, c.WorkingFile});
        jobs.back().Record.OutputFileName = c.FinalName;
    }
    FinishInterruptedRun(jobs);
    EXPECT_EQ(Read((elsewhere / "~temp_important.txt").string()), "important");
    EXPECT_EQ(Read((elsewhere / "~temp_notes.mp4").string()), "notes");
    EXPECT_TRUE(fs::is_symlink(Folder / "~temp5.mp4"));
    EXPECT_EQ(Read((elsewhere / "target.mp4").string()), "link target");
    EXPECT_EQ(Read(File("~temp6.mp4")), "reached through ..");
    // The finished jobs above must not have produced an output in either folder.
    EXPECT_FALSE(fs::exists(Folder / "movie.mp4"));
    EXPECT_FALSE(fs::exists(elsewhere / "movie.mp4"));

    // The same file that was refused with "clip.mkv" is accepted here, because "_ipod.mp4" ends
    // both names.
    TSavedJob own{TOutFileSet(TEditSettings{}), TJobState::Finished, File("~temp4_ipod.mp4")};
    own.Record.OutputFileName = "clip_ipod.mp4";
    // A link at the final name counts as taken. The output gets a number before the "_ipod"
    // ending, and nothing is written through the link.
    fs::create_symlink(elsewhere / "target.mp4", Folder / "clip_ipod.mp4");
    FinishInterruptedRun({own});
    EXPECT_EQ(Read(File("clip_1_ipod.mp4")), "converted");
    EXPECT_TRUE(fs::is_symlink(Folder / "clip_ipod.mp4"));
    EXPECT_EQ(Read((elsewhere / "target.mp4").string()), "link target");
}

// Joins a list on fake source and engine with a journal and a store. Add, Exchange, Remove and
// SetState reach the journal through the list's change callback, as in a running program.
class SavedListJournalTest : public SavedListFileTest {
protected:
    void SetUp() override {
        // Must come first, as it makes the folder that the paths below use.
        SavedListFileTest::SetUp();
        // The journal was built on this same Store object, so assigning to it changes where the
        // journal writes. A later test uses this to make saves fail.
        Store = TSavedListFile(File("JobList.dat"));
        List.SetOutputFolder(Folder.string());
        List.SetOnChanged([this](TListChange change) { Journal.Changed(change); });
    }
    void Add(const std::string& file) {
        std::string error;
        ASSERT_EQ(List.AddFilesToList(file, 0, 0, error), TAddOutcome::Added) << error;
    }
    std::vector<TSavedJob> Saved() const {
        const TSavedListLoad load = Store.Load();
        // EXPECT and not ASSERT, because a fatal check can't be used in a function that returns a
        // value.
        EXPECT_EQ(load.Kind, TSavedListLoad::TKind::Read);
        return load.Jobs;
    }
    static std::vector<TJobState> StatesOf(const std::vector<TSavedJob>& jobs) {
        std::vector<TJobState> states;
        for (const TSavedJob& job : jobs)
            states.push_back(job.State);
        return states;
    }

    test::TFakeSource Source;
    test::TFakeEngine Engine;
    // Members are made in this order and destroyed in reverse: the list needs source and engine,
    // and the journal needs list and store for as long as it lives.
    TJobList List{Source, Engine};
    TSavedListFile Store{""}; // in the test's folder from SetUp
    // Counts how often the journal asked for a SavePending call. The test makes that call itself,
    // so it decides when edits are written.
    int Requests = 0;
    TSavedListJournal Journal{List, Store, [this] { ++Requests; }};
};

TEST_F(SavedListJournalTest, EditsAreSavedOnceWhileRunStepsAreSavedAtOnce) {
    for (int i = 0; i < 50; ++i)
        Add("/in/clip" + std::to_string(i) + ".avi");
    List.Exchange(0, 1);
    List.Remove(2);
    // 50 adds, an exchange and a removal ask only once, as the first request is still open.
    EXPECT_EQ(Requests, 1);
    EXPECT_FALSE(fs::exists(Store.FileName()));
    // The file is written on another thread, so Wait has to follow before it is read.
    Journal.SavePending();
    Journal.Wait();
    EXPECT_EQ(Saved(), SavedJobsOf(List));
    EXPECT_EQ(Saved().size(), 49u);
    // The exchange brought clip1 to the front, and the removal took one of the 50 jobs.
    EXPECT_EQ(Saved()[0].Record.FileName, "/in/clip1.avi");

    // A job's start and end are on disk before the call returns.
    List.SetAllStates(TJobState::Waiting);
    List.SetState(0, TJobState::Running);
    EXPECT_EQ(Saved()[0].State, TJobState::Running);
    List.SetState(0, TJobState::Finished);
    EXPECT_EQ(Saved()[0].State, TJobState::Finished);
    EXPECT_EQ(Saved()[0].WorkingFile, List.FOutFileList()[0]);
    // The run's steps were written directly and did not ask for a later save.
    EXPECT_EQ(Requests, 1);
}

TEST_F(SavedListJournalTest, StatesFollowTheirJobs) {
    Add("/in/a.avi");
    Add("/in/b.avi");
    Add("/in/c.avi");
    List.SetState(0, TJobState::Finished);
    List.SetState(1, TJobState::Failed);
    // States belong to jobs, not to rows: the finished job is now last and the waiting one first.
    List.Exchange(0, 2);
    EXPECT_EQ(StatesOf(SavedJobsOf(List)),
              (std::vector{TJobState::Waiting, TJobState::Failed, TJobState::Finished}));
    List.ReLoadList(); // the outcomes stay until the next run
    // Read with no SavePending before it, so the exchanged order is already on disk here.
    EXPECT_EQ(StatesOf(Saved()),
              (std::vector{TJobState::Waiting, TJobState::Failed, TJobState::Finished}));
    std::string error;
    // Building a job again makes its old outcome void: Failed goes back to Waiting.
    ASSERT_TRUE(List.RebuildJob(1, List.Record(1), error)) << error;
    EXPECT_EQ(List.State(1), TJobState::Waiting);
    List.Remove(0);
    EXPECT_EQ(StatesOf(SavedJobsOf(List)), (std::vector{TJobState::Waiting, TJobState::Finished}));
}

TEST_F(SavedListJournalTest, ClosingKeepsOnlyAListWithUnfinishedJobs) {
    Add("/in/a.avi");
    List.SetState(0, TJobState::Finished);
    Add("/in/b.avi");
    // b is still waiting, so Close writes the pending edit, and the finished job is kept with it.
    Journal.Close();
    EXPECT_EQ(Saved().size(), 2u);
    List.SetState(1, TJobState::Finished);
    // Nothing is left to do, so Close removes the file that the state change had just written.
    Journal.Close();
    EXPECT_FALSE(fs::exists(Store.FileName()));
}

TEST_F(SavedListJournalTest, AFailedSaveIsReportedOncePerSeries) {
    Write(File("file"), "a file where the data folder should be");
    // The folder cannot be made because a file has its name, so every save to this path fails.
    Store = TSavedListFile(File("file/JobList.dat"));
    std::vector<std::string> reports;
    Journal.SetOnSaveFailed([&reports](const std::string& error) { reports.push_back(error); });
    Add("/in/a.avi");
    Journal.SavePending(); // written on its thread, told at the next save
    List.SetState(0, TJobState::Running);
    List.SetState(0, TJobState::Finished);
    // The background save and both run steps failed, yet that makes one series and one report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("JobList.dat"), std::string::npos);
    Store = TSavedListFile(File("JobList.dat"));
    // This save succeeds and ends the series, so the next failure is told again.
    List.SetState(0, TJobState::Failed);
    Store = TSavedListFile(File("file/JobList.dat"));
    List.SetState(0, TJobState::Stopped);
    EXPECT_EQ(reports.size(), 2u);
}

} // namespace
} // namespace lumavid

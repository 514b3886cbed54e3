/*
 * Pins how GetOutputOptions picks a job's final name and its working file. The fixture keeps a set
 * of existing paths and a set of names held by rows; its callbacks look in them at call time, so a
 * test fills the sets first and then calls BuildAs. With no current name the stem comes from the
 * input file, otherwise the current name's stem is kept.
 */
#include "core/jobs/OptionBuilder.h"

#include <gtest/gtest.h>
#include <set>

namespace lumavid {
namespace {

class OptionBuilderNaming : public ::testing::Test {
protected:
    OptionBuilderNaming() {
        input.Input.FileName = "/in/movie.avi";
        input.OutputFolder = "/out";
        // Files are looked up by full path, rows by bare name, so entries of the two sets are
        // written differently.
        input.FileExists = [this](const std::string& path) { return files.count(path) > 0; };
        input.NameTakenByRow = [this](const std::string& name) { return rows.count(name) > 0; };
    }
    TOutputBuild BuildAs(const std::string& formats, const std::string& currentName = "") {
        input.Profile = ParseProfileOptions("S||K||T||C||1&" + formats + "@&xvid&&&&mp3&2&128+");
        input.Job.OutputFileName = currentName;
        return GetOutputOptions(input);
    }
    OptionBuildInput input;
    std::set<std::string> files, rows;
};

TEST_F(OptionBuilderNaming, FirstNameAvoidsExistingFilesAndRows) {
    files = {"/out/movie.flv"};
    // The file rules out movie.flv and the row rules out movie_1.flv, so one shared counter goes
    // on to 2.
    rows = {"movie_1.flv"};
    const TOutputBuild b = BuildAs("FLV");
    EXPECT_EQ(b.Options.FinalFileName, "/out/movie_2.flv");
    EXPECT_EQ(b.OutputFileName, "movie_2.flv");
}

TEST_F(OptionBuilderNaming, WorkingFileTakesTheFirstFreeNumberFromWhereTheSearchStarts) {
    EXPECT_EQ(BuildAs("FLV").Options.FileName, "/out/~temp.flv");
    files = {"/out/~temp.flv", "/out/~temp1.flv"};
    EXPECT_EQ(BuildAs("FLV").Options.FileName, "/out/~temp2.flv");
    // A long list starts its search at its count of working files.
    input.WorkingNumberFrom = 2;
    // The search tries ~temp2.flv first, finds it and moves to 3, although ~temp.flv and
    // ~temp1.flv are free now.
    files = {"/out/~temp2.flv"};
    EXPECT_EQ(BuildAs("FLV").Options.FileName, "/out/~temp3.flv");
    input.WorkingNumberFrom = 0;
    input.OutputFolder = "/out/";
    EXPECT_EQ(BuildAs("PSP").Options.FileName, "/out/~temp_psp.mp4");
}

TEST_F(OptionBuilderNaming, RebuildKeepsTheStemAndReplacesTheWholeEnding) {
    struct Case {
        const char* current;
        const char* formats;
        int norm;
        const char* expected;
    };
    // A device or norm suffix goes with its extension: _psp.mp4 becomes .flv. In my.clip.flv the
    // inner dot belongs to the stem.
    const Case cases[] = {
        {"movie_2.flv", "MP4", 0, "movie_2.mp4"},
        {"my.clip.flv", "AVI", 0, "my.clip.avi"},
        {"movie_psp.mp4", "PSP", 0, "movie_psp.mp4"},
        {"movie_psp.mp4", "FLV", 0, "movie.flv"},
        {"movie_ipod.mp4", "PSP", 0, "movie_psp.mp4"},
        {"movie_vcd_pal.mpg", "VCD", 2, "movie_vcd_ntsc.mpg"},
        {"movie_rv10.rm", "RM10", 0, "movie_rv10.rm"},
        {"renamed", "MP4", 0, "renamed.mp4"},
    };
    for (const Case& c : cases) {
        input.Job.Norm = c.norm;
        const TOutputBuild b = BuildAs(c.formats, c.current);
        EXPECT_EQ(b.OutputFileName, c.expected) << c.current;
        EXPECT_EQ(b.Options.FinalFileName, std::string("/out/") + c.expected);
    }
}

TEST_F(OptionBuilderNaming, RebuildToTheSameNameKeepsItThoughItExists) {
    // The job's own output of an earlier run, and its own row.
    files = {"/out/movie.flv"};
    rows = {"movie.flv"};
    EXPECT_EQ(BuildAs("FLV", "movie.flv").OutputFileName, "movie.flv");
}

TEST_F(OptionBuilderNaming, RebuildToANewEndingDoesNotTakeAnotherJobsName) {
    // A row holds movie.flv and a file holds movie_1.flv, which leaves movie_2.flv.
    rows = {"movie.mp4", "movie.flv"};
    files = {"/out/movie_1.flv"};
    EXPECT_EQ(BuildAs("FLV", "movie.mp4").OutputFileName, "movie_2.flv");
}

} // namespace
} // namespace lumavid

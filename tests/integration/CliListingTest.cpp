// lumavid-cli without conversion: the profile listing, the records --print-options shows, and the
// command lines refused as usage errors.

#include "support/CliTestSupport.h"

#include <gmock/gmock.h>

namespace lumavid::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Runs the command line program through Run and checks the exit status, standard output and
// standard error it gives back. The cases expect status 0 for a listing or printed options, 1 when
// one of the probed files does not open, and 2 for a command line that cannot be used. Cases that
// need files create them before Run, in folders taken from Folder, and compare the output with
// paths built from the same folders.
TEST_F(CliTest, ProfilesListsEveryItemWithItsDescriptionInCatalogueOrder) {
    const TCliResult r = Run({"profiles"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_THAT(r.Out,
                StartsWith("iPod/iPod Video 320x240\tMPEG-4 video for iPod classic and nano\n"));
    // A category name holding "/" stays whole.
    EXPECT_THAT(r.Out, HasSubstr("\nFLV / SWF (Flash)/FLV 320x240\tFlash video (FLV) for web "
                                 "pages, 320x240\n"));
    // The place in the text stands for the place in the catalogue. The trailing tab ends the item
    // name, so a longer name that begins alike does not match.
    EXPECT_LT(r.Out.find("PSP/PSP 320x240\t"), r.Out.find("VCD / SVCD / DVD/VCD PAL\t"));
    std::istringstream lines(r.Out);
    int count = 0;
    // MatchesRegex must match the whole line, so an empty line, an empty description or a second
    // tab fails. The parts before the tab may hold slashes themselves, which lets "FLV / SWF
    // (Flash)/FLV 320x240" through.
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_THAT(line, ::testing::MatchesRegex("[^\t]+/[^\t]+\t[^\t]+")) << line;
    // A lower bound, so added items do not break the test but a listing cut short does.
    EXPECT_GE(count, 40);
}

TEST_F(CliTest, PrintOptionsShowsTheRecordsOfEachJobAndConvertsNothing) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/movie.mp4");
    // InputLines are looked for before the "[Output]" heading and OutputLines after it, because
    // both parts have a FileName key.
    struct TCase {
        std::string Profile;
        std::vector<std::string> Extra;
        std::vector<std::string> InputLines, OutputLines;
    };
    // The second case shows how the clip times are turned into microseconds: 0.25 to 0.75 seconds
    // gives TimeStart=250000 in the input part and TimeLength=500000, a length and not an end, in
    // the output part.
    const TCase cases[] = {
        {"PSP/PSP 320x240",
         {},
         {"FileName=" + in + "/movie.mp4\n"},
         {"FileName=" + out + "/~temp_psp.mp4\n", "FinalFileName=" + out + "/movie_psp.mp4\n",
          "FileFormat=psp\n", "VideoCodec=mpeg4\n", "AudioCodec=libfaac\n",
          "AudioSampleRate=24000\n", "FrameRate=15000/1001\n", "DisableSubtitle=true\n"}},
        {"VCD / SVCD / DVD/VCD PAL",
         {"--start", "0.25", "--end", "0.75", "--ext", "g=12"},
         {"TimeStart=250000\n"},
         {"FileName=" + out + "/~temp_vcd_auto.mpg\n",
          "FinalFileName=" + out + "/movie_vcd_auto.mpg\n", "TargetType=vcd\n",
          "VideoCodec=mpeg1video\n", "AudioCodec=mp2\n", "TimeLength=500000\n",
          "EnableCliped=true\n", "ExtOptions=g=12\n"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Profile);
        std::vector<std::string> args = {"convert",  "--profile", c.Profile,
                                         "--output", out,         "--print-options"};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        args.push_back(in + "/movie.mp4");
        const TCliResult r = Run(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::size_t output = r.Out.find("[Output]\n");
        // Has to stop the test here, because substr throws when it is given npos as its start.
        ASSERT_NE(output, std::string::npos) << r.Out;
        const std::string inputPart = r.Out.substr(0, output), outputPart = r.Out.substr(output);
        for (const std::string& line : c.InputLines)
            EXPECT_THAT(inputPart, HasSubstr(line));
        // The leading newline ties the key to the start of a line. Without it "FileName=" could
        // also match inside "FinalFileName=".
        for (const std::string& line : c.OutputLines)
            EXPECT_THAT(outputPart, HasSubstr("\n" + line));
        // Neither the working file nor the final file may appear in the folder, nor anything else.
        EXPECT_TRUE(Names(out).empty());
    }
}

// The existing movie.flv pushes the first job to movie_1.flv. The second job has the same input
// and gets movie_2.flv, although movie_1.flv is not on disk and is merely claimed by the first
// job.
TEST_F(CliTest, PrintOptionsNamesJobsUniquelyAgainstFilesAndEachOther) {
    const std::string in = Folder("in"), out = Folder("out");
    MakeMediaFile(in + "/movie.mp4");
    Touch(out + "/movie.flv");
    const TCliResult r = Run({"convert", "--profile", "FLV / SWF (Flash)/FLV 320x240", "--output",
                              out, "--print-options", in + "/movie.mp4", in + "/movie.mp4"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Cutting the text at the second job's heading makes sure each name is found under the job it
    // belongs to.
    const std::size_t second = r.Out.find("[Job 2]");
    ASSERT_NE(second, std::string::npos) << r.Out;
    EXPECT_THAT(r.Out.substr(0, second), HasSubstr("FinalFileName=" + out + "/movie_1.flv\n"));
    EXPECT_THAT(r.Out.substr(0, second), HasSubstr("FileName=" + out + "/~temp.flv\n"));
    EXPECT_THAT(r.Out.substr(second), HasSubstr("FinalFileName=" + out + "/movie_2.flv\n"));
    EXPECT_THAT(r.Out.substr(second), HasSubstr("FileName=" + out + "/~temp1.flv\n"));
}

// Each case must end with status 2 and put both its own message and the usage text on standard
// error.
TEST_F(CliTest, UnusableCommandLinesAreUsageErrors) {
    const std::string out = Folder("out");
    // An existing path that is a file, for the case where --output is not a folder.
    Touch(out + "/file.txt");
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // The test makes no a.mp4, so the expected messages have to come from checks on the command
    // line and not from opening the input.
    const TCase cases[] = {
        {{}, "no command given"},
        {{"transcode", "a.mp4"}, "unknown command"},
        {{"convert", "a.mp4"}, "--profile is required"},
        {{"convert", "--profile", "PSP/PSP 320x240"}, "no input file given"},
        {{"convert", "--profile", "PSP/PSP 320x240", "--jobs", "0", "a.mp4"}, "--jobs"},
        {{"convert", "--profile", "PSP/PSP 320x240", "--start", "1", "a.mp4"},
         "--start and --end go together"},
        {{"convert", "--profile", "PSP/PSP 320x240", "--start", "2", "--end", "1", "a.mp4"},
         "--start must be before --end"},
        {{"merge", "--profile", "PSP/PSP 320x240", "--jobs", "2", "a.mp4"}, "unknown option"},
        {{"convert", "--profile", "PSP/PSP 320x240", "--output", out + "/missing", "a.mp4"},
         "output folder does not exist"},
        {{"convert", "--profile", "PSP/PSP 320x240", "--output", out + "/file.txt", "a.mp4"},
         "--output is not a folder: " + out + "/file.txt\n"},
        {{"convert", "--profile", "psp 320", "--output", out, "a.mp4"},
         "unknown profile \"psp 320\"; the closest are:\n    PSP/PSP 320x240\n"},
        {{"convert", "--profile", "iPod/Video", "--output", out, "a.mp4"},
         "unknown profile \"iPod/Video\"; the closest are:\n    iPod/iPod Video 320x240\n"
         "    iPod/iPod Audio (M4A)\n    iPod/iPod Video High Quality\n"},
    };
    for (const TCase& c : cases) {
        const TCliResult r = Run(c.Args);
        EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(c.Args);
        EXPECT_THAT(r.Err, HasSubstr(c.Message));
        EXPECT_THAT(r.Err, HasSubstr("usage: lumavid-cli"));
    }
}

TEST_F(CliTest, ProbeDescribesEachFileAndReportsOnesThatDoNotOpen) {
    const std::string in = Folder("in");
    MakeMediaFile(in + "/movie.mp4");
    Touch(in + "/notes.mp4");
    const TCliResult r = Run({"probe", in + "/movie.mp4", in + "/notes.mp4"});
    // One file that fails sets the status for the whole run, yet the good file before it is still
    // described on standard output.
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Out, HasSubstr("movie.mp4"));
    EXPECT_THAT(r.Out, HasSubstr("Video: h264"));
    EXPECT_THAT(r.Out, Not(HasSubstr("\r\n")));
    EXPECT_THAT(r.Err, HasSubstr("lumavid-cli: " + in + "/notes.mp4: "));
}

} // namespace
} // namespace lumavid::test

/*
 * Turns one input file and the settings of its list into a complete job. NewRecord fills a record
 * from the settings, the input's facts come from the caller or the builder's own probe, and
 * BuildJob runs the option builder over both before deciding on stream copies. Make only reads the
 * two sets of taken names, so a job must go to Accept before the next one is made, or both may get
 * the same names. MakeClaimed also reserves the working name on disk, and ReleaseClaim takes back
 * a reservation that was not used.
 */
#include "core/jobs/JobBuilder.h"

#include "base/WriterLock.h"
#include "core/jobs/FinalNames.h"
#include "core/jobs/InputFacts.h"
#include "core/jobs/StreamCopyJob.h"
#include "engine/picture/ImageReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumavid {

namespace {

// The probe closes its file whatever way the build ends.
class TProbeFile {
public:
    // To be created only once LoadFile has succeeded, since the destructor closes the file
    // unconditionally.
    explicit TProbeFile(TAVProbe& probe) : FProbe(probe) {}
    ~TProbeFile() { FProbe.CloseFile(); }
    TProbeFile(const TProbeFile&) = delete;
    TProbeFile& operator=(const TProbeFile&) = delete;

private:
    TAVProbe& FProbe;
};

// Adds a line break only where one is needed: "a=1" and "b=2" become "a=1\r\nb=2", while text
// already ending in a newline is simply continued.
void AppendExtOptions(std::string& options, const std::string& more) {
    if (more.empty()) return;
    if (!options.empty() && options.back() != '\n') options += "\r\n";
    options += more;
}

} // namespace

// The profile is parsed from FSettings, not from the moved-from parameter, so FSettings must stay
// declared before FProfile.
TJobBuilder::TJobBuilder(TJobSettings settings)
    : FSettings(std::move(settings)), FProfile(ParseProfileOptions(FSettings.Profile.Cell)) {}

TOutFileSet TJobBuilder::NewRecord(const std::string& fileName) const {
    TOutFileSet record; // the start values of new jobs
    record.FileName = fileName;
    record.ProfileCategory = FSettings.Profile.Category;
    record.ProfileItem = FSettings.Profile.Item;
    // A clip needs both ends; with only one set, TrimOn stays false.
    if (FSettings.ClipStart && FSettings.ClipEnd) {
        record.TrimStart = *FSettings.ClipStart;
        record.TrimEnd = *FSettings.ClipEnd;
        record.TrimOn = true;
    }
    if (FSettings.Quality) {
        record.QualityTargetOn = true;
        record.QualityMetric = FSettings.Quality->Metric;
        record.QualityTarget = FSettings.Quality->Target;
    }
    record.TargetSizeBytes = FSettings.TargetSizeBytes;
    if (FSettings.LoudnessTarget) {
        record.NormaliseLoudness = true;
        record.LoudnessTarget = *FSettings.LoudnessTarget;
    }
    record.CopyFittingStreams = FSettings.CopyFittingStreams;
    return record;
}

TJob BuildJob(const TInputFacts& facts, const TOutFileSet& record,
              const TOutputProfileOptions& profile, const std::string& outputFolder,
              const TNamesInUse& inUse, const std::string& ext) {
    OptionBuildInput input;
    input.Job = record;
    input.Profile = profile;
    input.Input = facts;
    input.OutputFolder = outputFolder;
    input.NameTakenByRow = inUse.ShownByRow;
    // A path is taken when an accepted job holds it or a file on disk has it. The capture by
    // reference is valid because input ends with this call, before inUse does.
    input.FileExists = [&inUse](const std::string& path) {
        return inUse.WorkingFile(path) || FileExists(path);
    };
    input.WorkingNumberFrom = inUse.WorkingFileCount;
    input.NameMax = NameMaxOf(outputFolder);
    input.ReadImage = ReadOverlayImage;

    TJob job;
    job.InputOptions = GetInputOptions(input);
    TOutputBuild output = GetOutputOptions(input);
    job.Record = input.Job;
    job.Record.OutputFileName = output.OutputFileName;
    job.Input = input.Input;
    job.OutputOptions = std::move(output.Options);
    AppendExtOptions(job.OutputOptions.ExtOptions, ext);
    // Comes last, so the choice is made on options that already include ext.
    job.Copy = ApplyStreamCopy(job.Input, job.Record, job.OutputOptions);
    return job;
}

TInputOptions InputOptionsOf(const TOutFileSet& record) {
    OptionBuildInput input;
    input.Job = record;
    input.Input.FileName = record.FileName;
    return GetInputOptions(input);
}

TInputOptions TJobBuilder::Input(const std::string& fileName) const {
    return InputOptionsOf(NewRecord(fileName));
}

TJob TJobBuilder::Make(const std::string& fileName, const TInputFacts& input) const {
    // The predicates look into the builder's live sets, so names passed to Accept count from the
    // next call on.
    const TNamesInUse inUse{
        [this](const std::string& name) { return FFinalNames.count(name) > 0; },
        [this](const std::string& path) { return FWorkingFiles.count(path) > 0; },
        static_cast<int>(FWorkingFiles.size())};
    return BuildJob(input, NewRecord(fileName), FProfile, FSettings.OutputFolder, inUse,
                    FSettings.Ext);
}

TJob TJobBuilder::MakeClaimed(const std::string& fileName, const TInputFacts& input) {
    for (;;) {
        TJob job = Make(fileName, input);
        const std::string& working = job.OutputOptions.FileName;
        // O_EXCL makes the check and the creation one step, so two programs cannot both claim the
        // same name. The empty file left after close is the claim itself.
        const int fd = ::open(NativeFileName(working).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            ::close(fd);
            return job;
        }
        // Only a name that already exists is worth another round; the insert below makes the next
        // Make avoid it, so the loop moves on.
        if (errno != EEXIST) return job;
        FWorkingFiles.insert(working); // another program's job took it since it was chosen
    }
}

// Each test protects a file that is not an unused claim: lstat with S_ISREG passes over links and
// folders, a size above 0 means something was written, and a writer's lock means a task has the
// file open.
void TJobBuilder::ReleaseClaim(const std::string& workingFile) {
    const std::string path = NativeFileName(workingFile);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
        !LockedByWriter(path))
        ::unlink(path.c_str());
}

std::optional<TJob> TJobBuilder::Build(const std::string& fileName, std::string& error) {
    if (!FProbe.LoadFile(fileName)) {
        error = FProbe.LastErrMsg();
        return std::nullopt;
    }
    // Declared after the load and before the facts are read, so the file is closed on return and
    // also when Make throws.
    TProbeFile open(FProbe);
    return Make(fileName, InputFactsOf(FProbe));
}

// Stores the working file as a full path and the final name without folder, the forms in which
// Make's predicates look them up.
void TJobBuilder::Accept(const TJob& job) {
    FWorkingFiles.insert(job.OutputOptions.FileName);
    FFinalNames.insert(job.Record.OutputFileName);
}

} // namespace lumavid

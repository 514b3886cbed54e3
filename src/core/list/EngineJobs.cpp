#include "core/list/EngineJobs.h"

#include "core/InputFacts.h"
#include "engine/picture/ImageReader.h"

#include <filesystem>
#include <system_error>

namespace lumavid {

namespace {

bool FileOnDisk(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

// The probe closes its file whatever way the build ends.
struct TProbeClose {
    TAVProbe& Probe;
    ~TProbeClose() { Probe.CloseFile(); }
};

} // namespace

TProbeJobSource::TProbeJobSource(const TProfileCatalogue& catalogue,
                                 const std::string& libraryFolder)
    : FCatalogue(catalogue) {
    FProbe.LoadAVLib(libraryFolder);
}

std::optional<TBuiltJob> TProbeJobSource::Build(const TOutFileSet& record,
                                                const std::string& folder,
                                                const TNamePredicate& takenByRow,
                                                const TNamePredicate& takenFile,
                                                std::string& error) {
    if (!FProbe.LoadFile(record.FileName)) {
        error = FProbe.LastErrMsg();
        return std::nullopt;
    }
    TProbeClose close{FProbe};
    OptionBuildInput input;
    input.Job = record;
    input.Profile = ParseProfileOptions(
        FCatalogue.Cell(record.cbxProfile1ItemIndex, record.cbxProfile2ItemIndex));
    input.Input = InputFactsOf(FProbe);
    input.OutputFolder = folder;
    input.NameTakenByRow = takenByRow;
    input.FileExists = [&takenFile](const std::string& path) {
        return takenFile(path) || FileOnDisk(path);
    };
    input.ReadImage = ReadOverlayImage;

    TBuiltJob job;
    job.InputOptions = GetInputOptions(input);
    TOutputBuild output = GetOutputOptions(input);
    job.Record = record;
    job.Record.OutputFileName = output.OutputFileName;
    job.Input = input.Input;
    job.FormatName = FProbe.FormatName();
    job.OutputOptions = std::move(output.Options);
    return job;
}

bool TEngineJobs::InsertTask(int index, TBuiltJob& job, std::string& error) {
    const std::string& input = job.InputOptions.FileName;
    const int task = index >= FEngine.TasksCount()
                         ? FEngine.AddTask(input, &job.InputOptions)
                         : FEngine.InsertInputFile(index, input, &job.InputOptions);
    if (task < 0) {
        error = "File open error! " + FEngine.LastErrMsg();
        return false;
    }
    if (!FEngine.SetOutputFile(task, job.OutputOptions.FileName, &job.OutputOptions)) {
        error = "Cannot convert, error: " + FEngine.LastErrMsg();
        FEngine.RemoveTask(task);
        return false;
    }
    FEngine.Tasks(task)->FfileName = FileNameOf(job.OutputOptions.FileName);
    return true;
}

} // namespace lumavid

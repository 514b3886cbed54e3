#include "core/list/EngineJobs.h"

#include "core/jobs/EngineJob.h"

namespace lumavid {

namespace {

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

std::optional<TJob> TProbeJobSource::Build(const TOutFileSet& record, const std::string& folder,
                                           const TNamePredicate& takenByRow,
                                           const TNamePredicate& takenFile, std::string& error) {
    if (!FProbe.LoadFile(record.FileName)) {
        error = FProbe.LastErrMsg();
        return std::nullopt;
    }
    TProbeClose close{FProbe};
    const TOutputProfileOptions profile = ParseProfileOptions(
        FCatalogue.Cell(record.cbxProfile1ItemIndex, record.cbxProfile2ItemIndex));
    return BuildJob(FProbe, record, profile, folder, takenByRow, takenFile);
}

bool TEngineJobs::InsertTask(int index, TJob& job, std::string& error) {
    return AddToEngine(FEngine, job, error, index);
}

} // namespace lumavid

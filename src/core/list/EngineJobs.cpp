/*
 * Connects the job list to the catalogue and the conversion engine: one class builds a job from
 * the record's parsed profile cell, the other forwards task operations to the engine by index.
 */
#include "core/list/EngineJobs.h"

#include "core/jobs/EngineJob.h"

namespace lumavid {

TJob TCatalogueJobSource::Build(const TOutFileSet& record, const TInputFacts& input,
                                const std::string& folder, const TNamesInUse& inUse) {
    const TOutputProfileOptions profile = ParseProfileOptions(
        FCatalogue.Cell(record.ProfileCategory, record.ProfileItem));
    return BuildJob(input, record, profile, folder, inUse);
}

// AddToEngine takes the index last, and the outcome, job and error text come from it unchanged.
TAddOutcome TEngineJobs::InsertTask(int index, const TInputOptions& input, const TJobMaker& make,
                                    std::optional<TJob>& job, std::string& error) {
    return AddToEngine(FEngine, input, make, job, error, index);
}

} // namespace lumavid

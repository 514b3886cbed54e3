#pragma once

// The job list's sources in the program: jobs made by the option builder over the record's profile,
// and tasks of the conversion engine component, which open the inputs.

#include "core/list/JobSource.h"
#include "core/profiles/ProfileCatalogue.h"
#include "engine/component/FFmpegVCL.h"

namespace lumavid {

class TCatalogueJobSource : public TJobSource {
public:
    // The catalogue must outlive the source.
    explicit TCatalogueJobSource(const TProfileCatalogue& catalogue) : FCatalogue(catalogue) {}

    TJob Build(const TOutFileSet& record, const TInputFacts& input, const std::string& folder,
               const TNamesInUse& inUse) override;

private:
    const TProfileCatalogue& FCatalogue;
};

class TEngineJobs : public TJobEngine {
public:
    // The engine must outlive this object.
    explicit TEngineJobs(TFFmpegVCL& engine) : FEngine(engine) {}

    TAddOutcome InsertTask(int index, const TInputOptions& input, const TJobMaker& make,
                           std::optional<TJob>& job, std::string& error) override;
    void RemoveTask(int index) override { FEngine.RemoveTask(index); }
    void ExchangeTasks(int i, int j) override { FEngine.Exchange(i, j); }
    void ClearTasks() override { FEngine.ClearTasks(); }
    int TaskCount() const override { return FEngine.TasksCount(); }

private:
    TFFmpegVCL& FEngine;
};

} // namespace lumavid

#pragma once

// The job list's sources in the program: jobs made by probing the input and running the option
// builder over the record's profile, and tasks of the conversion engine component.

#include "core/ProfileCatalogue.h"
#include "core/list/JobSource.h"
#include "engine/component/FFmpegVCL.h"
#include "engine/probe/AVProbe.h"

namespace lumavid {

class TProbeJobSource : public TJobSource {
public:
    // The catalogue must outlive the source; the probe loads the libraries from libraryFolder.
    TProbeJobSource(const TProfileCatalogue& catalogue, const std::string& libraryFolder);

    std::optional<TJob> Build(const TOutFileSet& record, const std::string& folder,
                              const TNamePredicate& takenByRow, const TNamePredicate& takenFile,
                              std::string& error) override;

private:
    const TProfileCatalogue& FCatalogue;
    TAVProbe FProbe;
};

class TEngineJobs : public TJobEngine {
public:
    // The engine must outlive this object.
    explicit TEngineJobs(TFFmpegVCL& engine) : FEngine(engine) {}

    bool InsertTask(int index, TJob& job, std::string& error) override;
    void RemoveTask(int index) override { FEngine.RemoveTask(index); }
    void ExchangeTasks(int i, int j) override { FEngine.Exchange(i, j); }
    void ClearTasks() override { FEngine.ClearTasks(); }
    int TaskCount() const override { return FEngine.TasksCount(); }

private:
    TFFmpegVCL& FEngine;
};

} // namespace lumavid

#include "core/jobs/JobOutcome.h"

#include "base/WriterLock.h"
#include "core/FinalNames.h"

namespace lumavid {

TTaskResult ResultOf(const TTerminateInfo& info, bool started) {
    if (!info.Finished && info.Exception) return {TTaskOutcome::Failed, info.ExceptionMsg};
    TTaskResult result{info.Finished ? TTaskOutcome::Finished
                       : started     ? TTaskOutcome::Stopped
                                     : TTaskOutcome::NotStarted};
    if (info.DecodeErrors > 0 && result.Outcome != TTaskOutcome::NotStarted)
        result.Warning =
            std::to_string(info.DecodeErrors) + " decode errors: the output may be damaged";
    return result;
}

TJobFinish FinishJob(const TJob& job, const TTaskResult& result) {
    const TOutputOptions& output = job.OutputOptions;
    // A task creates its working file when it starts: a file of that name that another writer
    // holds, or one of a job that never ran, is not this job's.
    if (result.Outcome == TTaskOutcome::NotStarted ||
        LockedByWriter(NativeFileName(output.FileName)))
        return {};
    if (result.Outcome == TTaskOutcome::Failed) {
        RemoveFile(output.FileName);
        return {};
    }
    TJobFinish finish;
    finish.Named = GiveFinalName(output.FileName, output.FinalFileName, finish.Error);
    return finish;
}

std::vector<TJobFinish> FinishJobs(const std::vector<TJob>& jobs,
                                   const std::vector<TTaskResult>& results) {
    std::vector<TJobFinish> finishes;
    finishes.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i)
        finishes.push_back(FinishJob(jobs[i], results.at(i)));
    return finishes;
}

} // namespace lumavid

#include "core/jobs/JobOutcome.h"

#include "core/FinalNames.h"

namespace lumavid {

TTaskResult ResultOf(const TTerminateInfo& info, bool started) {
    if (!info.Finished && info.Exception) return {TTaskOutcome::Failed, info.ExceptionMsg};
    TTaskResult result{info.Finished ? TTaskOutcome::Finished
                       : started     ? TTaskOutcome::Stopped
                                     : TTaskOutcome::NotStarted};
    if (info.DecodeErrors > 0 && result.Outcome != TTaskOutcome::NotStarted)
        result.Warning = std::to_string(info.DecodeErrors) +
                         " decode errors: the output may be damaged";
    return result;
}

TJobFinish FinishJob(const TJob& job, const TTaskResult& result) {
    const TOutputOptions& output = job.OutputOptions;
    if (result.Outcome == TTaskOutcome::Failed || result.Outcome == TTaskOutcome::NotStarted) {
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

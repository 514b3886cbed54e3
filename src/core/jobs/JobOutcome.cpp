/*
 * Settles how a job ended and what happens to its files. ResultOf turns the engine's notification
 * into an outcome, FinishJob names, removes or leaves the working file by that outcome, and
 * EndResult turns a failed naming into a failed job. They have to run in that order, each taking
 * what the one before returned.
 */
#include "core/jobs/JobOutcome.h"

#include "base/WriterLock.h"
#include "core/jobs/FinalNames.h"

namespace lumavid {

// Finished wins over Exception, and started matters only when neither is set.
TTaskResult ResultOf(const TTerminateInfo& info, bool started) {
    if (!info.Finished && info.Exception)
        return {TTaskOutcome::Failed, info.ExceptionMsg, {}, info.Quality};
    TTaskResult result{info.Finished ? TTaskOutcome::Finished
                       : started     ? TTaskOutcome::Stopped
                                     : TTaskOutcome::NotStarted,
                       {},
                       {},
                       info.Quality};
    if (info.DecodeErrors > 0 && result.Outcome != TTaskOutcome::NotStarted)
        result.Warning =
            std::to_string(info.DecodeErrors) + " decode errors: the output may be damaged";
    return result;
}

TJobFinish FinishJob(const TOutputOptions& output, const TTaskResult& result) {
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
    // True with an empty path means there was no working file, so Named stays false and Error
    // stays empty.
    if (GiveFinalName(output.FileName, output.FinalFileName, finish.FinalFileName, finish.Error))
        finish.Named = !finish.FinalFileName.empty();
    return finish;
}

TTaskResult EndResult(const TOutputOptions& output, const TTaskResult& result,
                      const TJobFinish& finish) {
    if (finish.Error.empty()) return result;
    return {TTaskOutcome::Failed,
            output.FinalFileName + ": " + finish.Error + "; the output is kept as " +
                output.FileName,
            result.Warning, result.Quality};
}

} // namespace lumavid

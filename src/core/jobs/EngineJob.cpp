#include "core/jobs/EngineJob.h"

#include "core/jobs/InputFacts.h"
#include "core/jobs/OutputNaming.h"

namespace lumavid {

TAddOutcome AddToEngine(TFFmpegVCL& engine, const TInputOptions& input, const TJobMaker& make,
                        std::optional<TJob>& job, std::string& error, int index) {
    job.reset();
    TInputOptions options = input;
    const int task = index >= 0 && index < engine.TasksCount()
                         ? engine.InsertInputFile(index, input.FileName, &options)
                         : engine.AddTask(input.FileName, &options);
    if (task < 0) {
        error = engine.LastErrMsg();
        return TAddOutcome::NotOpened;
    }
    // The task's probe describes the input the task has open: no second open of the file.
    TInputFacts facts = InputFactsOf(*engine.Tasks(task)->GetProbe(0));
    facts.FileName = input.FileName; // the caller's bytes, not the libraries' form of the name
    try {
        job = make(facts);
    } catch (...) {
        engine.RemoveTask(task);
        throw;
    }
    if (!engine.SetOutputFile(task, job->OutputOptions.FileName, &job->OutputOptions)) {
        error = "Cannot convert, error: " + engine.LastErrMsg();
        engine.RemoveTask(task);
        job.reset();
        return TAddOutcome::Refused;
    }
    engine.Tasks(task)->FfileName = FileNameOf(job->OutputOptions.FileName);
    return TAddOutcome::Added;
}

} // namespace lumavid

/*
 * Ties a job to an engine task in two stages: opening the input yields the facts the job is built
 * from, then the job's output is set on the same task. TNewTask guards the time between them, so a
 * job given up halfway leaves no task behind.
 */
#include "core/jobs/EngineJob.h"

#include "core/jobs/InputFacts.h"
#include "core/jobs/OutputNaming.h"

namespace lumavid {

std::optional<TInputFacts> TEngineTasks::OpenTask(int index, const TInputOptions& input,
                                                  std::string& error) {
    // The engine gets a copy, so the caller's record stays as it was.
    TInputOptions options = input;
    const int task = index < FEngine.TasksCount()
                         ? FEngine.InsertInputFile(index, input.FileName, &options)
                         : FEngine.AddTask(input.FileName, &options);
    if (task < 0) {
        error = FEngine.LastErrMsg();
        return std::nullopt;
    }
    // The task's probe describes the input the task has open: no second open of the file.
    TInputFacts facts = InputFactsOf(*FEngine.Tasks(task)->GetProbe(0));
    facts.FileName = input.FileName; // the caller's bytes, not the libraries' form of the name
    return facts;
}

bool TEngineTasks::SetTaskOutput(int index, const TJob& job, std::string& error) {
    TOutputOptions output = job.OutputOptions;
    if (!FEngine.SetOutputFile(index, output.FileName, &output)) {
        error = "Cannot convert, error: " + FEngine.LastErrMsg();
        return false;
    }
    FEngine.Tasks(index)->FfileName = FileNameOf(output.FileName);
    return true;
}

TNewTask::TNewTask(TJobEngine& engine, int index, const TInputOptions& input)
    : FEngine(engine), FIndex(index), FInput(engine.OpenTask(index, input, FError)) {}

TNewTask::~TNewTask() {
    // Without FInput no task was made, and removing FIndex could take away another job's task.
    if (FInput && !FKept) FEngine.RemoveTask(FIndex);
}

bool TNewTask::Keep(const TJob& job) {
    FKept = FInput && FEngine.SetTaskOutput(FIndex, job, FError);
    return FKept;
}

} // namespace lumavid

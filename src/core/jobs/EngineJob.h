#pragma once

// Jobs handed to the conversion engine in one pass: a task opens the job's input, the job is
// built from what the task's own probe shows of it (so the input is opened once), and the job's
// working file becomes the task's output.

#include "core/jobs/JobBuilder.h"
#include "engine/component/FFmpegVCL.h"

#include <optional>
#include <string>

namespace lumavid {

// The engine's task list as jobs are handed to it. Task i is always the job at index i.
class TJobEngine {
public:
    virtual ~TJobEngine() = default;

    // Creates a task at index (index == TaskCount() appends) that opens its input with the input
    // record: the facts of the opened input, its file name as given; nothing, with the reason in
    // error, when the input cannot be opened (no task is left then).
    virtual std::optional<TInputFacts> OpenTask(int index, const TInputOptions& input,
                                                std::string& error) = 0;
    // Makes the job's working file the output of task index, created when the task runs; false,
    // with the user's message in error ("Cannot convert, error: ..."), when it is refused.
    virtual bool SetTaskOutput(int index, const TJob& job, std::string& error) = 0;
    virtual void RemoveTask(int index) = 0;
    virtual void ExchangeTasks(int i, int j) = 0;
    virtual void ClearTasks() = 0;
    virtual int TaskCount() const = 0;
};

// The tasks of the conversion engine component; the engine must outlive this object.
class TEngineTasks : public TJobEngine {
public:
    explicit TEngineTasks(TFFmpegVCL& engine) : FEngine(engine) {}

    std::optional<TInputFacts> OpenTask(int index, const TInputOptions& input,
                                        std::string& error) override;
    bool SetTaskOutput(int index, const TJob& job, std::string& error) override;
    void RemoveTask(int index) override { FEngine.RemoveTask(index); }
    void ExchangeTasks(int i, int j) override { FEngine.Exchange(i, j); }
    void ClearTasks() override { FEngine.ClearTasks(); }
    int TaskCount() const override { return FEngine.TasksCount(); }

private:
    TFFmpegVCL& FEngine;
};

// One job's task while it is made: opened with the job's input record, then kept with the job's
// output once the job is built from Input(). A task that is not kept (its job could not be built,
// or its output was refused) is removed with this object.
class TNewTask {
public:
    TNewTask(TJobEngine& engine, int index, const TInputOptions& input);
    ~TNewTask();
    TNewTask(const TNewTask&) = delete;
    TNewTask& operator=(const TNewTask&) = delete;

    // What the task found in its opened input; nothing when it could not open it (see Error).
    const std::optional<TInputFacts>& Input() const { return FInput; }
    // Gives the task the job's output and keeps it; false when that is refused (see Error).
    bool Keep(const TJob& job);
    // Why the input did not open or the output was refused.
    const std::string& Error() const { return FError; }

private:
    TJobEngine& FEngine;
    int FIndex;
    std::string FError; // before FInput, which the opening sets it with
    std::optional<TInputFacts> FInput;
    bool FKept = false;
};

} // namespace lumavid

#pragma once

// What the job list needs from the rest of the program: a way to make a job of an input file (or
// to make a record's job again) from what its opened input shows, and the engine's task list,
// which opens each input once. Both are interfaces so that the list can be exercised without
// media files and without the engine.

#include "core/jobs/JobBuilder.h"
#include "core/jobs/OutputNaming.h"

#include <optional>
#include <string>

namespace lumavid {

// Makes jobs. Paths are the file system's bytes, never re-encoded.
class TJobSource {
public:
    virtual ~TJobSource() = default;

    // The job of a record from the facts of its opened input: its profile, folder and settings
    // are the record's own (its OutputFileName, when set, keeps its base name); its names are
    // none that the list's other jobs hold (inUse).
    virtual TJob Build(const TOutFileSet& record, const TInputFacts& input,
                       const std::string& folder, const TNamesInUse& inUse) = 0;
};

// The engine's task list as the job list drives it. Task i is always the job at index i.
class TJobEngine {
public:
    virtual ~TJobEngine() = default;

    // Creates a task at index (index == TaskCount() appends) that opens its input with the input
    // record, has make turn the facts of the opened input into the job (set in job), and creates
    // the job's working file as its output. NotOpened, with the reason in error, when the input
    // cannot be opened; Refused, with the user's message in error ("Cannot convert, error: ..."),
    // when the engine refuses the output. No task is left behind on failure.
    virtual TAddOutcome InsertTask(int index, const TInputOptions& input, const TJobMaker& make,
                                   std::optional<TJob>& job, std::string& error) = 0;
    virtual void RemoveTask(int index) = 0;
    virtual void ExchangeTasks(int i, int j) = 0;
    virtual void ClearTasks() = 0;
    virtual int TaskCount() const = 0;
};

} // namespace lumavid

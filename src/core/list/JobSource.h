#pragma once

// What the job list needs from the rest of the program: a way to make a job of an input file (or
// to make a record's job again), and the engine's task list. Both are interfaces so that the list
// can be exercised without media files and without the engine.

#include "core/OutputNaming.h"
#include "core/jobs/JobBuilder.h"

#include <optional>
#include <string>

namespace lumavid {

// Makes jobs. Paths are the file system's bytes, never re-encoded.
class TJobSource {
public:
    virtual ~TJobSource() = default;

    // The job of a record: its input is probed once, its profile, folder and settings are the
    // record's own (its OutputFileName, when set, keeps its base name). takenByRow answers whether
    // another job of the list shows a final name; takenFile whether a working file of the list
    // already claims a path. Nothing, with the reason in error, when the input cannot be opened.
    virtual std::optional<TJob> Build(const TOutFileSet& record, const std::string& folder,
                                      const TNamePredicate& takenByRow,
                                      const TNamePredicate& takenFile, std::string& error) = 0;
};

// The engine's task list as the job list drives it. Task i is always the job at index i.
class TJobEngine {
public:
    virtual ~TJobEngine() = default;

    // Creates the task of job at index (index == TaskCount() appends); the engine creates the
    // working file. False, with the user's message in error ("File open error! ..." or "Cannot
    // convert, error: ..."), when the engine refuses the input or the output; no task is left
    // behind then.
    virtual bool InsertTask(int index, TJob& job, std::string& error) = 0;
    virtual void RemoveTask(int index) = 0;
    virtual void ExchangeTasks(int i, int j) = 0;
    virtual void ClearTasks() = 0;
    virtual int TaskCount() const = 0;
};

} // namespace lumavid

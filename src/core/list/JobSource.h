#pragma once

// What the job list needs from the rest of the program: a way to make a job of an input file (or
// to make a record's job again) from what its opened input shows, and the engine's task list,
// which opens each input once. Both are interfaces so that the list can be exercised without
// media files and without the engine.

#include "core/jobs/EngineJob.h"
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

} // namespace lumavid

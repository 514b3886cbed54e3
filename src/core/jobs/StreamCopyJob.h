#pragma once

#include "core/jobs/JobRecord.h"
#include "core/jobs/OptionBuilder.h"
#include "core/jobs/StreamCopy.h"

namespace lumavid {

// What the user set on the job that changes its pictures or its sound, read from the record and
// the output record built from it (its ExtOptions included).
TUserChanges UserChangesOf(const TOutFileSet& record, const TOutputOptions& options);

// Chooses, when the record allows it, which streams the job copies, and makes options copy them;
// the log tells why a stream the job could have copied is encoded.
TStreamCopyChoice ApplyStreamCopy(const TInputFacts& input, const TOutFileSet& record,
                                  TOutputOptions& options);

} // namespace lumavid

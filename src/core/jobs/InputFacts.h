#pragma once

#include "core/jobs/OptionBuilder.h"
#include "engine/probe/AVProbe.h"

namespace lumavid {

// What the option builder and the job's sizes need to know of an input, read from the probe that
// has the file open.
TInputFacts InputFactsOf(TCustomAVProbe& probe);

} // namespace lumavid

#pragma once

namespace lumavid {

// Where a job of the list stands in the conversion runs. A job made or made again waits; a run
// moves it to Running when its conversion begins and to one of the last three when it ends. The
// outcome stays until the next run starts or the job is made again.
enum class TJobState { Waiting, Running, Finished, Failed, Stopped };

// What kind of change the list went through, for whoever keeps a copy of it: Edited for the list
// commands (add, remove, move, clear, rename, edit), Run for a job's start or end and the renaming
// of the outputs after a run, which must not wait.
enum class TListChange { Edited, Run };

} // namespace lumavid

#pragma once

#include "engine/component/FFEvents.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace lumavid {

// Shows the progress of the running jobs with the desktop program's figures: percent, elapsed and
// remaining time (one progress report counts as one second) and the current output size. On a
// terminal every running job has one live line with a bar, redrawn in place; otherwise a plain
// line per job is written at most once a second. Main thread only.
class TProgressView {
public:
    // out: where the lines go; terminal: whether it is a terminal that takes control sequences.
    TProgressView(std::FILE* out, bool terminal);
    // Leaves the live lines as they were last drawn.
    ~TProgressView() = default;

    // The name shown for a task.
    void SetName(int taskIndex, std::string name);
    // A note shown after the task's status when it ends ("video copied"); empty: none.
    void SetNote(int taskIndex, std::string note);
    void Progress(const TProgressInfo& info);
    // The task has ended: its live line goes and "name: status" (with ", note" when there is one)
    // is written once, in its place.
    void Ended(int taskIndex, const std::string& status);

private:
    struct TJobLine {
        std::string Name;
        std::string Note;
        TProgressInfo Last;
        std::int64_t Count = 0; // progress reports so far
        bool Running = false;
        std::chrono::steady_clock::time_point Written{};
    };

    std::string Figures(const TJobLine& job) const;
    std::string LiveLine(const TJobLine& job, int width) const;
    void Redraw(const std::string& finished);
    void WritePlain(TJobLine& job);

    std::FILE* FOut;
    bool FTerminal;
    std::map<int, TJobLine> FJobs;
    int FDrawnLines = 0; // live lines on the screen below the cursor's line start
};

} // namespace lumavid

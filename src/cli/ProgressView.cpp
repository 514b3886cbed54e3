/*
 * Keeps one record per task index and writes it out in one of two ways. Progress stores the latest
 * report, then either redraws the whole block of live lines or writes a plain line; Ended takes
 * the task out of the block and writes its closing line. Redraw relies on FDrawnLines matching
 * what is on the screen, so nothing else may write to the terminal while live lines stand.
 */
#include "cli/ProgressView.h"

#include "core/list/ProgressText.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lumavid {

namespace {

constexpr int kBarWidth = 20;
constexpr int kDefaultWidth = 80;

int TerminalWidth(std::FILE* out) {
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultWidth;
}

std::string Bar(const TProgressInfo& info) {
    double part = info.TotalDuration > 0 ? double(info.CurrentDuration) / info.TotalDuration : 0;
    // 30 of 120 gives 0.25, so 5 of the 20 cells are filled; the clamp keeps both string lengths
    // from going negative when a report runs past the total.
    const int filled = int(std::clamp(part, 0.0, 1.0) * kBarWidth);
    return "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
}

} // namespace

TProgressView::TProgressView(std::FILE* out, bool terminal) : FOut(out), FTerminal(terminal) {}

void TProgressView::SetName(int taskIndex, std::string name) {
    FJobs[taskIndex].Name = std::move(name);
}

void TProgressView::SetNote(int taskIndex, std::string note) {
    FJobs[taskIndex].Note = std::move(note);
}

std::string TProgressView::Figures(const TJobLine& job) const {
    const TProgressInfo& p = job.Last;
    std::string percent = ProgressPercentText(p.CurrentDuration, p.TotalDuration);
    if (percent != "---") percent += "%";
    return percent + "  " + ElapsedRemainingStr(p.TotalDuration, p.CurrentDuration, job.Count) +
           "  " + MegabytesText(double(p.CurrentSize));
}

std::string TProgressView::LiveLine(const TJobLine& job, int width) const {
    std::string line = Bar(job.Last) + " " + Figures(job) + "  ";
    // A line longer than the terminal would wrap and break the redrawing: the name gives way.
    const int room = width - 1 - int(line.size());
    // At width 80 with 60 characters used, 19 are left for the name; the last column stays free.
    if (room > 0) line += job.Name.substr(0, room);
    return line;
}

void TProgressView::Progress(const TProgressInfo& info) {
    TJobLine& job = FJobs[info.TaskIndex];
    job.Last = info;
    job.Running = true;
    ++job.Count;
    if (FTerminal)
        Redraw("");
    else
        WritePlain(job);
}

void TProgressView::Ended(int taskIndex, const std::string& status) {
    TJobLine& job = FJobs[taskIndex];
    // Cleared before the redraw, which would otherwise draw the ended task's live line again.
    job.Running = false;
    const std::string text = job.Name + ": " + status + (job.Note.empty() ? "" : ", " + job.Note);
    if (FTerminal) {
        Redraw(text + "\n");
    } else {
        std::fprintf(FOut, "%s\n", text.c_str());
        std::fflush(FOut);
    }
}

// The live block is rewritten from its first line: what finished goes above it for good.
void TProgressView::Redraw(const std::string& finished) {
    std::string screen;
    // Skipped at zero, since terminals take a count of 0 as 1 and would move up onto older output.
    if (FDrawnLines > 0) screen += "\r\x1b[" + std::to_string(FDrawnLines) + "A";
    screen += "\r\x1b[J" + finished;
    FDrawnLines = 0;
    const int width = TerminalWidth(FOut);
    for (const auto& [index, job] : FJobs) {
        if (!job.Running) continue;
        screen += LiveLine(job, width) + "\n";
        ++FDrawnLines;
    }
    std::fputs(screen.c_str(), FOut);
    std::fflush(FOut);
}

void TProgressView::WritePlain(TJobLine& job) {
    const auto now = std::chrono::steady_clock::now();
    if (now - job.Written < std::chrono::seconds(1)) return;
    job.Written = now;
    std::fprintf(FOut, "%s: %s\n", job.Name.c_str(), Figures(job).c_str());
    std::fflush(FOut);
}

} // namespace lumavid

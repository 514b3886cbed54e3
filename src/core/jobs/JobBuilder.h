#pragma once

// core/jobs: one job from its record: the record itself, the engine options built from it and its
// profile, output and working names, copied streams and targets, handing it to the engine, what
// its run came to, and merge jobs. Shared by the desktop program and the command line.

#include "core/jobs/JobRecord.h"
#include "core/jobs/OptionBuilder.h"
#include "core/jobs/OutputNaming.h"
#include "engine/probe/AVProbe.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace lumavid {

// One input file made into a job the way the file list adds a file: its record, the facts the
// probe found, and the two option records the option builder gives it.
struct TJob {
    TOutFileSet Record;
    TInputFacts Input;
    TInputOptions InputOptions;
    TOutputOptions OutputOptions; // FileName: the working file; FinalFileName: the final name
    TStreamCopyChoice Copy;       // the streams the output takes as they are
};

// How handing a job to the engine ended.
enum class TAddOutcome {
    Added,
    NotOpened, // the input could not be opened (not media, unreadable, gone)
    Refused,   // the engine refused the input or the output; the message says which
};

// The catalogue item every job of one list is made with.
struct TJobProfile {
    int Category = -1; // ProfileCategory
    int Item = -1;     // ProfileItem
    std::string Cell;  // the sgProfile cell
};

// The job of record (its input, profile and settings; an OutputFileName that is set keeps its base
// name) from the facts of its opened input, with names no other job holds (files on disk count
// as well). ext is appended to the output record's ExtOptions. The streams that fit the output
// are copied when the record allows it.
TJob BuildJob(const TInputFacts& input, const TOutFileSet& record,
              const TOutputProfileOptions& profile, const std::string& outputFolder,
              const TNamesInUse& inUse, const std::string& ext = {});

// The input record the task of record's job opens its input with. It needs nothing of the input
// itself, so the input can be opened once, by the task, and the job made from what it shows.
TInputOptions InputOptionsOf(const TOutFileSet& record);

// What every job of one list shares.
struct TJobSettings {
    TJobProfile Profile;
    std::string OutputFolder;
    // Clip range in microseconds, as the edit dialog stores it; the clip box is ticked when set.
    std::optional<std::int64_t> ClipStart, ClipEnd;
    std::string Ext; // appended to the output record's ExtOptions
    // Integrated loudness (LUFS) every job's audio is brought to; none: left as it is.
    std::optional<int> LoudnessTarget;
    bool CopyFittingStreams = true; // streams that fit the output are copied, not encoded
    // Bytes every job's output may take; 0: no target.
    std::int64_t TargetSizeBytes = 0;
    // The quality every job's video is coded to: a metric ("ssim") and its target score.
    struct TQuality {
        std::string Metric;
        double Target;
    };
    std::optional<TQuality> Quality;
};

// Builds the jobs of one list in order. Working files and final names are unique against the
// files of the output folder and against every job accepted before (Accept), as the rows of the
// file list make them.
// The probe's libraries (ProbeLibraries) must be loaded while jobs are built.
class TJobBuilder {
public:
    explicit TJobBuilder(TJobSettings settings);

    // The input record of one input file's task (see InputOptionsOf).
    TInputOptions Input(const std::string& fileName) const;
    // The job of one input file from the facts of its opened input.
    TJob Make(const std::string& fileName, const TInputFacts& input) const;
    // Make, with the job's working file created empty, so that a job of another program that
    // chooses a working name in the same folder before this task writes takes another one; a
    // name another program created since it was chosen gives way to the next free one. A folder
    // that takes no file leaves the job unclaimed, for its task to report.
    TJob MakeClaimed(const std::string& fileName, const TInputFacts& input);
    // Removes a claimed working file that no task wrote (still empty and held by no writer), as
    // a job that never ran or never converted leaves no working file.
    static void ReleaseClaim(const std::string& workingFile);
    // The job of one input file, opened by the builder's own probe (for a job that no engine task
    // opens); nothing, with the probe's message in error, when the file cannot be opened.
    std::optional<TJob> Build(const std::string& fileName, std::string& error);
    // The job is in the list: its working file and final name are taken from now on.
    void Accept(const TJob& job);

private:
    TOutFileSet NewRecord(const std::string& fileName) const;

    TJobSettings FSettings;
    TOutputProfileOptions FProfile;
    TAVProbe FProbe;
    std::set<std::string> FWorkingFiles; // full paths
    std::set<std::string> FFinalNames;   // without folder
};

} // namespace lumavid

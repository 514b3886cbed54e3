/*
 * Prepares a merge, in which several input files become one output of a single engine task.
 * CheckMergeParts can compare the files beforehand with a probe of its own, AddMergeInputs gathers
 * them into task 0, and SetUpMergeOutput then builds the options and names and gives them to that
 * task. Inputs that fail are collected and returned, so one bad file does not end the pass over
 * the rest.
 */
#include "core/jobs/MergeJob.h"

#include "core/jobs/FinalNames.h"
#include "core/profiles/EncoderTables.h"
#include "engine/probe/AVProbe.h"

namespace lumavid {

// Profile values go in first and the merge's own settings after them, so that Join and the others
// are not overwritten by the profile.
TOutputOptions GetMergeOutputOptions(const TOutputProfileOptions& profile) {
    TOutputOptions r;
    ApplyProfileValues(profile, r);
    ApplyProfileEncoders(profile, r);
    std::string ending = ApplyOutputEnding(InitialOutputEnding(profile), ntAuto, prMerge, r);
    r.Info.TimeStamp = 0;
    ending = DiscEnding(ending, ntAuto);
    r.FileExt = ending;
    r.DisableSubtitle = true;
    r.CustomHook = false;
    r.Join = true;
    return r;
}

// With stem "All" and ending ".mp4" the tries are All.mp4, All1.mp4, All2.mp4 and so on. An empty
// predicate accepts the first path unchecked.
std::string MergeOutputFileName(const std::string& folder, const std::string& ending,
                                const TNamePredicate& fileExists, const std::string& stem) {
    std::string path = JoinPath(folder, stem + ending);
    for (int n = 1; fileExists && fileExists(path); ++n)
        path = JoinPath(folder, stem + std::to_string(n) + ending);
    return path;
}

std::vector<TInputFailure> AddMergeInputs(TFFmpegVCL& engine,
                                          const std::vector<std::string>& files) {
    std::vector<TInputFailure> failures;
    for (const std::string& file : files) {
        TInputOptions options;
        options.FileName = file;
        // The count is asked again for each file, so as long as no task exists the next file is
        // tried as the one that opens it.
        const bool added = engine.TasksCount() == 0 ? engine.AddTask(file, &options) >= 0
                                                    : engine.AddInputFile(0, file, &options);
        if (!added) failures.push_back({file, "File open error! " + engine.LastErrMsg()});
    }
    return failures;
}

std::vector<TInputFailure> CheckMergeParts(const std::vector<std::string>& files,
                                           const std::string& libraryFolder) {
    struct TKinds {
        std::string FileName;
        bool Video, Audio;
    };
    std::vector<TKinds> parts;
    bool anyVideo = false, anyAudio = false;
    TAVProbe probe;
    probe.LoadAVLib(libraryFolder);
    for (const std::string& file : files) {
        // A file that does not open is left out of the comparison and gets no entry here.
        if (!probe.LoadFile(file)) continue;
        parts.push_back({file, probe.VideoStreamCount() > 0, probe.AudioStreamCount() > 0});
        probe.CloseFile();
        anyVideo = anyVideo || parts.back().Video;
        anyAudio = anyAudio || parts.back().Audio;
    }
    std::vector<TInputFailure> failures;
    // Needs a second pass, because whether a stream is missing depends on all parts. If one file
    // has video and sound and another only video, the second "has no audio"; if none has sound,
    // nothing is reported.
    for (const TKinds& part : parts) {
        if (anyVideo && !part.Video) failures.push_back({part.FileName, "has no video"});
        if (anyAudio && !part.Audio) failures.push_back({part.FileName, "has no audio"});
    }
    return failures;
}

bool SetUpMergeOutput(TFFmpegVCL& engine, const std::string& profileCell, const std::string& folder,
                      const std::string& chosenName, TOutputOptions& output, std::string& error) {
    output = GetMergeOutputOptions(ParseProfileOptions(profileCell));
    const std::string stem = chosenName.empty() ? "All" : WithoutLastExtension(chosenName);
    // Takes whatever WithoutLastExtension cut off, so a chosen name keeps its own ending in place
    // of the profile's.
    const std::string ending = chosenName.empty() ? output.FileExt : chosenName.substr(stem.size());
    output.FinalFileName = MergeOutputFileName(folder, ending, FileExists, stem);
    output.FileName = WorkingFileName(folder, ending, FileExists);
    // Addresses task 0, so AddMergeInputs must have added an input first. On failure, output still
    // holds the options and names built above.
    if (engine.SetOutputFile(0, output.FileName, &output)) return true;
    error = "Cannot convert, error: " + engine.LastErrMsg();
    return false;
}

} // namespace lumavid

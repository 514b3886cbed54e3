/*
 * Makes the engine options and the output path of a merge.
 */
#include "core/MergeOptions.h"

#include "core/EncoderTables.h"

namespace lumavid {

TOutputOptions GetMergeOutputOptions(const TOutputProfileOptions& profile) {
    TOutputOptions r;
    ApplyProfileValues(profile, r);
    ApplyProfileEncoders(profile, r);
    std::string ending = ApplyOutputEnding(InitialOutputEnding(profile), ntAuto, prMerge, r);
    // Set after the Apply calls, which work on r too, so that the merge's own values have the last
    // word.
    r.Info.TimeStamp = 0;
    ending = DiscEnding(ending, ntAuto);
    r.FileExt = ending;
    r.DisableSubtitle = true;
    r.CustomHook = false;
    r.Join = true;
    return r;
}

std::string MergeOutputFileName(const std::string& folder, const std::string& ending,
                                const TNamePredicate& fileExists) {
    std::string path = JoinPath(folder, "All" + ending);
    // With All.mp4 and All1.mp4 present the result is All2.mp4; an empty predicate accepts the
    // first path untested.
    for (int n = 1; fileExists && fileExists(path); ++n)
        path = JoinPath(folder, "All" + std::to_string(n) + ending);
    return path;
}

} // namespace lumavid

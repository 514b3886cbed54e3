/*
 * Splits and joins paths as plain text and picks free names for a job's files. The engine's
 * working file is named by WorkingFileName, the lasting output by FinalOutputName. Both count
 * upwards until the caller's predicates report a free name; nothing is created here, so a name is
 * free only as of the moment it was tested.
 */
#include "core/OutputNaming.h"

#include "core/EncoderTables.h"

namespace lumavid {

namespace {

// The current name without its ending; a compound ending goes whole when a stem remains.
std::string StemOfOutputName(const std::string& name) {
    // The first match wins. A name that is nothing but the ending fails the size test and loses
    // only its last extension, so "_psp.mp4" gives "_psp", not an empty stem.
    for (const std::string& ending : CompoundEndings())
        if (name.size() > ending.size() && name.ends_with(ending))
            return name.substr(0, name.size() - ending.size());
    return WithoutLastExtension(name);
}

} // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutLastExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string WorkingFileName(const std::string& folder, const std::string& ending,
                            const TNamePredicate& fileExists) {
    const std::string base = JoinPath(folder, "~temp");
    std::string candidate = base + ending;
    for (int n = 1; fileExists(candidate); ++n)
        candidate = base + std::to_string(n) + ending;
    return candidate;
}

TFinalName FinalOutputName(const std::string& currentName, const std::string& inputFile,
                           const std::string& folder, const std::string& ending,
                           const TNamePredicate& takenByRow, const TNamePredicate& fileExists) {
    const std::string stem = currentName.empty() ? WithoutLastExtension(FileNameOf(inputFile))
                                                 : StemOfOutputName(currentName);
    std::string name = stem + ending;
    // An unchanged name skips the test, since the job's own file or row would make it look taken
    // and "a.mp4" would become "a_1.mp4" on each rebuild.
    if (name != currentName) {
        auto taken = [&](const std::string& n) {
            return fileExists(JoinPath(folder, n)) || takenByRow(n);
        };
        // With "a.mp4" in the folder and "a_1.mp4" shown by a row, the result is "a_2.mp4".
        for (int h = 1; taken(name); ++h)
            name = stem + "_" + std::to_string(h) + ending;
    }
    return {JoinPath(folder, name), name};
}

} // namespace lumavid

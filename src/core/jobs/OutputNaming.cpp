/*
 * Builds and splits output file names and finds free ones by asking the caller's predicates; it
 * creates no file itself. Names are taken apart into a stem and an ending, and put together again
 * through FittedName, which shortens the stem to keep within the length limit. A name is therefore
 * free only at the moment it was asked about, and NumberedName supplies further candidates when a
 * file takes it later.
 */
#include "core/jobs/OutputNaming.h"

#include "core/profiles/EncoderTables.h"

#include <algorithm>

namespace lumavid {

namespace {

// The length of the compound ending name ends with, when a stem remains before it; else 0.
std::size_t CompoundEndingLength(const std::string& name) {
    // The first match in the table's order decides. A name that is nothing but a compound ending,
    // such as "_psp.mp4", does not count, and StemOfOutputName then removes just ".mp4".
    for (const std::string& ending : CompoundEndings())
        if (name.size() > ending.size() && name.ends_with(ending)) return ending.size();
    return 0;
}

// The current name without its ending; a compound ending goes whole when a stem remains.
std::string StemOfOutputName(const std::string& name) {
    if (const std::size_t compound = CompoundEndingLength(name))
        return name.substr(0, name.size() - compound);
    return WithoutLastExtension(name);
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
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

std::string FittedName(const std::string& stem, const std::string& tail, std::size_t nameMax) {
    // A tail that fills the limit leaves no room for a stem; leaving here also keeps the unsigned
    // subtraction below from wrapping round.
    if (stem.size() + tail.size() <= nameMax || tail.size() >= nameMax) return stem + tail;
    std::size_t cut = nameMax - tail.size();
    // Steps back to the first byte of a character. With the stem "aé" (3 bytes), the tail ".mp4"
    // and a limit of 6, cut starts at 2, inside "é", moves to 1, and the result is "a.mp4".
    while (cut > 0 && IsContinuationByte(stem[cut]))
        --cut;
    return cut == 0 ? stem + tail : stem.substr(0, cut) + tail;
}

std::string NumberedName(const std::string& name, int h, std::size_t nameMax) {
    std::string stem = StemOfOutputName(name);
    const std::string tail = name.substr(stem.size());
    if (h == 0) return FittedName(stem, tail, nameMax);
    // A stem numbered already ("clip_1") counts on from its number.
    int first = 0;
    // Only one to five digits without a leading zero count as a number, which also keeps std::stoi
    // in range. "clip_12.mp4" with h = 2 gives "clip_14.mp4", while "clip_007.mp4" with h = 1
    // gives "clip_007_1.mp4".
    const std::size_t mark = stem.rfind('_');
    if (mark != std::string::npos && mark + 1 < stem.size() && stem[mark + 1] != '0' &&
        stem.size() - mark <= 6 &&
        std::all_of(stem.begin() + std::ptrdiff_t(mark) + 1, stem.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        first = std::stoi(stem.substr(mark + 1));
        stem.resize(mark);
    }
    return FittedName(stem, "_" + std::to_string(first + h) + tail, nameMax);
}

std::string WorkingFileName(const std::string& folder, const std::string& ending,
                            const TNamePredicate& fileExists, int firstNumber) {
    const std::string base = JoinPath(folder, "~temp");
    const auto candidate = [&](int n) {
        return n == 0 ? base + ending : base + std::to_string(n) + ending;
    };
    // A negative start counts as 0, and free numbers below the start are not tried. The loop ends
    // only when the predicate answers false.
    int n = std::max(firstNumber, 0);
    while (fileExists(candidate(n)))
        ++n;
    return candidate(n);
}

TFinalName FinalOutputName(const std::string& currentName, const std::string& inputFile,
                           const std::string& folder, const std::string& ending,
                           const TNamePredicate& takenByRow, const TNamePredicate& fileExists,
                           std::size_t nameMax) {
    const std::string stem = currentName.empty() ? WithoutLastExtension(FileNameOf(inputFile))
                                                 : StemOfOutputName(currentName);
    std::string name = FittedName(stem, ending, nameMax);
    // The job's own row or file may already hold the current name. Without this test a rebuild
    // would find it taken and add a number each time.
    if (name != currentName) {
        auto taken = [&](const std::string& n) {
            return fileExists(JoinPath(folder, n)) || takenByRow(n);
        };
        // The number goes after the whole stem, even one that is numbered already: "clip_1"
        // becomes "clip_1_1" here, where NumberedName would count on to "clip_2".
        for (int h = 1; taken(name); ++h)
            name = FittedName(stem, "_" + std::to_string(h) + ending, nameMax);
    }
    return {JoinPath(folder, name), name};
}

} // namespace lumavid

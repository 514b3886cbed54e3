#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumavid {

enum class TCliCommand { Help, Profiles, Probe, Convert, Merge, Plan };

// The command line, checked: every option belongs to its command and every value reads.
struct TCliArguments {
    TCliCommand Command = TCliCommand::Help;
    std::string Profile;              // "Category/Item"
    std::string OutputFolder;         // empty: the folder the desktop program would use
    int Jobs = 1;                     // conversions at once
    std::optional<double> Start, End; // clip range in seconds; both or neither
    std::string Ext;                  // appended to the output record's ExtOptions
    std::optional<int> Loudness;      // integrated loudness (LUFS) the audio is brought to
    bool CopyFittingStreams = true;   // --no-copy: every stream is encoded
    std::int64_t TargetSizeBytes = 0; // bytes each output may take; 0: no target
    // The video coded to a quality: Metric ("ssim") and its Target score.
    struct TQuality {
        std::string Metric;
        double Target;
    };
    std::optional<TQuality> Quality;
    bool PrintOptions = false;
    bool NullTerminated = false; // plan: commands end in NUL, not in a line break
    std::vector<std::string> Files;
};

// A command line that cannot be used; main reports it with the usage text and exit status 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// args are the arguments after the program name, as given. Throws TUsageError.
TCliArguments ParseArguments(const std::vector<std::string>& args);

const char* UsageText();

} // namespace lumavid

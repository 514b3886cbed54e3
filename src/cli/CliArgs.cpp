/*
 * Turns the words after the program name into one checked TCliArguments, or throws TUsageError
 * saying what is wrong. ParseArguments picks the command from the first word, then looks each
 * option up in a rule table that tells whether it takes a value and which commands accept it, and
 * StoreOption converts and stores the value. Checks that involve several options wait until all
 * words are read, so options may come in any order.
 */
#include "cli/CliArgs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

namespace lumavid {

namespace {

// Conversions at once: the range of the desktop program's thread count.
constexpr int kMaxJobs = 20;

enum TOptionKind { okValue, okFlag };

struct TOptionRule {
    TOptionKind Kind;
    std::vector<TCliCommand> Commands; // the commands that accept the option
};

// A new option needs an entry here and a branch in StoreOption, which silently ignores a name it
// does not know. Commands listed nowhere in the table, such as probe, accept no option at all.
const std::map<std::string, TOptionRule>& OptionRules() {
    using C = TCliCommand;
    // Built on the first call and shared afterwards, so the iterators ParseArguments takes from
    // separate calls belong to the same map and can be compared.
    static const std::map<std::string, TOptionRule> rules = {
        {"--profile", {okValue, {C::Convert, C::Merge, C::Plan}}},
        {"--output", {okValue, {C::Convert, C::Merge, C::Plan}}},
        {"--jobs", {okValue, {C::Convert}}},
        {"--start", {okValue, {C::Convert, C::Plan}}},
        {"--end", {okValue, {C::Convert, C::Plan}}},
        {"--ext", {okValue, {C::Convert, C::Plan}}},
        {"--loudness", {okValue, {C::Convert, C::Plan}}},
        {"--no-copy", {okFlag, {C::Convert, C::Plan}}},
        {"--target-size", {okValue, {C::Convert, C::Plan}}},
        {"--quality", {okValue, {C::Convert, C::Plan}}},
        {"--print-options", {okFlag, {C::Convert, C::Plan}}},
        {"--null", {okFlag, {C::Plan}}},
    };
    return rules;
}

// Words match exactly, case included. "-h" asks for help only as the first word; later it counts
// as a file name.
TCliCommand CommandOf(const std::string& word) {
    if (word == "profiles") return TCliCommand::Profiles;
    if (word == "probe") return TCliCommand::Probe;
    if (word == "convert") return TCliCommand::Convert;
    if (word == "merge") return TCliCommand::Merge;
    if (word == "plan") return TCliCommand::Plan;
    if (word == "help" || word == "--help" || word == "-h") return TCliCommand::Help;
    throw TUsageError("unknown command \"" + word + "\"");
}

double ReadSeconds(const std::string& option, const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan" and stops at the first character it cannot use,
    // hence the tests for a finite value and for the end of the text: "90s" is refused, "1.5" and
    // "1e2" pass.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        throw TUsageError(option + " needs a number of seconds, not \"" + text + "\"");
    return value;
}

int ReadJobs(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs)
        throw TUsageError("--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs) +
                          ", not \"" + text + "\"");
    return value;
}

// Loudness targets a listener can use: from the quietest a meter gates in to just under full scale.
constexpr int kQuietestLoudness = -70;
constexpr int kLoudestLoudness = -5;

int ReadLoudness(const std::string& text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < kQuietestLoudness ||
        value > kLoudestLoudness)
        throw TUsageError("--loudness needs a whole number of LUFS from " +
                          std::to_string(kQuietestLoudness) + " to " +
                          std::to_string(kLoudestLoudness) + ", not \"" + text + "\"");
    return value;
}

// A size in bytes: a number, whole or not, with K, M or G for 1000, 1000000 or 1000000000 bytes.
std::int64_t ReadTargetSize(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Whatever follows the number is the unit. When no number was read, end still points at the
    // start, and ec refuses the text further down.
    const std::string unit(end, text.data() + text.size());
    // Zero marks an unknown unit: "25MB" leaves two characters, "25X" matches no case, and both
    // keep the zero and are refused.
    double scale = 0;
    if (unit.empty())
        scale = 1;
    else if (unit.size() == 1)
        switch (std::toupper(static_cast<unsigned char>(unit[0]))) {
        case 'K':
            scale = 1e3;
            break;
        case 'M':
            scale = 1e6;
            break;
        case 'G':
            scale = 1e9;
            break;
        }
    // "1.5G" gives 1.5 * 1e9, that is 1500000000 bytes.
    const double bytes = value * scale;
    // At least one byte is asked for, since 0 in TargetSizeBytes means no target; the upper bound
    // of 1e15 keeps the rounded value well inside 64 bits.
    if (ec != std::errc() || scale == 0 || !std::isfinite(bytes) || bytes < 1 || bytes > 1e15)
        throw TUsageError("--target-size needs a size such as 25M, 500K or 2G, not \"" + text +
                          "\"");
    return std::llround(bytes);
}

// "ssim:0.985": the metric, and a score it can reach short of a perfect copy.
TCliArguments::TQuality ReadQuality(const std::string& text) {
    const std::string metric = "ssim", prefix = metric + ":";
    double value = 0;
    // The number is read before the prefix is checked, so the start is held to the end of a text
    // shorter than "ssim:"; the empty range then simply reads as an error.
    const char* first = text.data() + std::min(text.size(), prefix.size());
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    // The range is written negated so that nan, which fails both comparisons, is refused too; 0
    // and 1 themselves are outside.
    if (text.rfind(prefix, 0) != 0 || ec != std::errc() || end != text.data() + text.size() ||
        !(value > 0 && value < 1))
        throw TUsageError("--quality needs ssim:SCORE with a score between 0 and 1 (e.g. "
                          "ssim:0.985), not \"" +
                          text + "\"");
    return {metric, value};
}

// Expects a name ParseArguments found in the table, with an empty value for flags. An option given
// twice keeps the later value, because its branch overwrites the field.
void StoreOption(TCliArguments& out, const std::string& name, const std::string& value) {
    if (name == "--profile")
        out.Profile = value;
    else if (name == "--output")
        out.OutputFolder = value;
    else if (name == "--jobs")
        out.Jobs = ReadJobs(value);
    else if (name == "--start")
        out.Start = ReadSeconds(name, value);
    else if (name == "--end")
        out.End = ReadSeconds(name, value);
    else if (name == "--ext")
        out.Ext = value;
    else if (name == "--loudness")
        out.Loudness = ReadLoudness(value);
    else if (name == "--no-copy")
        out.CopyFittingStreams = false;
    else if (name == "--target-size")
        out.TargetSizeBytes = ReadTargetSize(value);
    else if (name == "--quality")
        out.Quality = ReadQuality(value);
    else if (name == "--print-options")
        out.PrintOptions = true;
    else if (name == "--null")
        out.NullTerminated = true;
}

void CheckComplete(const TCliArguments& out) {
    const bool converts = out.Command == TCliCommand::Convert ||
                          out.Command == TCliCommand::Merge || out.Command == TCliCommand::Plan;
    if (converts && out.Profile.empty()) throw TUsageError("--profile is required");
    if (out.Command != TCliCommand::Help && out.Command != TCliCommand::Profiles &&
        out.Files.empty())
        throw TUsageError("no input file given");
    if (out.Command == TCliCommand::Profiles && !out.Files.empty())
        throw TUsageError("profiles takes no file");
    // One without the other is refused first, so the comparison below can read End whenever Start
    // is set. Equal times are refused there as well: a clip from 5 to 5 would be empty.
    if (out.Start.has_value() != out.End.has_value())
        throw TUsageError("--start and --end go together");
    if (out.Start && *out.Start >= *out.End) throw TUsageError("--start must be before --end");
}

} // namespace

TCliArguments ParseArguments(const std::vector<std::string>& args) {
    TCliArguments out;
    if (args.empty()) throw TUsageError("no command given");
    out.Command = CommandOf(args[0]);
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only words starting with two dashes are options: "-" and "-x.mp4" are taken as files.
        // After a bare "--" every word is a file, which lets through names such as "--clip.mp4".
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            out.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto rule = OptionRules().find(name);
        if (rule == OptionRules().end() ||
            std::find(rule->second.Commands.begin(), rule->second.Commands.end(), out.Command) ==
                rule->second.Commands.end())
            throw TUsageError("unknown option \"" + name + "\" for this command");
        std::string value;
        if (rule->second.Kind == okFlag) {
            // Tested on the equals sign, not on the text after it, so "--null=" is refused too.
            if (equals != std::string::npos) throw TUsageError(name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, even with a leading dash as in
            // "--loudness -16", and the index moves past it so that it is not read again as a
            // file.
            value = args[++i];
        } else {
            throw TUsageError(name + " needs a value");
        }
        StoreOption(out, name, value);
    }
    // ReadTargetSize returns at least 1, so a size above 0 means the option was given.
    if (out.TargetSizeBytes > 0 && out.Quality)
        throw TUsageError("--target-size and --quality both choose the video's bit rate: use one");
    CheckComplete(out);
    return out;
}

// Written by hand and not derived from OptionRules, so the two have to be changed together.
const char* UsageText() {
    return "usage: lumavid-cli profiles\n"
           "       lumavid-cli probe FILE...\n"
           "       lumavid-cli convert --profile \"Category/Item\" [--output DIR] [--jobs N]\n"
           "                           [--start SECONDS --end SECONDS] [--ext TEXT]\n"
           "                           [--loudness LUFS] [--no-copy] [--target-size SIZE]\n"
           "                           [--quality ssim:SCORE]\n"
           "                           [--print-options] FILE...\n"
           "       lumavid-cli merge --profile \"Category/Item\" [--output DIR] FILE...\n"
           "       lumavid-cli plan --profile \"Category/Item\" [--output DIR]\n"
           "                        [--start SECONDS --end SECONDS] [--ext TEXT]\n"
           "                        [--loudness LUFS] [--no-copy] [--target-size SIZE]\n"
           "                        [--quality ssim:SCORE]\n"
           "                        [--print-options] [--null] FILE...\n"
           "           prints one convert command per file, for GNU parallel (--null: ended\n"
           "           in NUL, for parallel -0)\n"
           "       --loudness LUFS: the audio measured, then brought to this integrated loudness\n"
           "           (-16 for listening, -23 for broadcast), its true peak at most -1.5 dBTP\n"
           "       --no-copy: every stream is encoded; without it a stream that already fits the\n"
           "           output (codec, size, rate, bit rate ...) is copied as it is\n"
           "       --target-size SIZE: each output at most SIZE bytes, K, M or G decimal (25M is\n"
           "           25,000,000 bytes); the video's bit rate is worked out from it\n"
           "       --quality ssim:SCORE: the video coded at the constant-quality setting that\n"
           "           trials of samples find to score SCORE (e.g. 0.985) against the input\n"
           "           (libx264, libx265, libvpx-vp9, libsvtav1)\n";
}

} // namespace lumavid

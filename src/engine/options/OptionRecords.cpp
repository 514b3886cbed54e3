/*
 * Turns the text and date forms of task options into records, option lists and time values.
 * SplitExtOptions is the core: it passes the text through NormalizeExtOptions, cuts it into
 * lower-cased names and values, and the functions that select a group or build a record work on
 * its list. ExtOptionGroupOf compares exactly and so relies on that lower-casing. The functions
 * keep no changing state of their own.
 */
#include "engine/options/OptionRecords.h"

#include "base/TextParse.h"

#include <cmath>
#include <ctime>

namespace lumavid {

void ResetInputOptions(TInputOptions& options) {
    options = TInputOptions{};
}

void ResetOutputOptions(TOutputOptions& options) {
    // The cast limits the assignment to the engine base. Assigning a whole fresh record would also
    // release the caller's shared pictures.
    static_cast<TOutputEngineFields&>(options) = TOutputEngineFields{};
}

const char* TargetPresetName(TOptionTargetType target) {
    switch (target) {
    case ttVCD:
        return "vcd";
    case ttSVCD:
        return "svcd";
    case ttDVD:
        return "dvd";
    default:
        return "";
    }
}

const char* NormText(TOptionNormType norm) {
    switch (norm) {
    case ntPAL:
        return "pal";
    case ntNTSC:
        return "ntsc";
    default:
        return "auto";
    }
}

const char* NormDefaultText(TOptionNormDefault norm) {
    return norm == ntPAL ? "pal" : "ntsc";
}

// For example, 25569.5 is noon on 1970-01-01, a wall time of 43200 seconds; in a zone one hour
// ahead of UTC the result is 39600.
std::int64_t DateTimeToUnixSeconds(double localDateTime) {
    constexpr double kUnixEpochDays = 25569.0; // 1970-01-01 in days since 1899-12-30
    // The local wall-clock time as seconds counted like UTC, then broken down and handed to
    // mktime, which applies the zone's offset in force at that moment.
    const std::time_t wall = std::llround((localDateTime - kUnixEpochDays) * 86400.0);
    std::tm parts{};
    gmtime_r(&wall, &parts);
    // gmtime_r leaves 0 here, which mktime would read as standard time and so shift summer dates
    // by an hour; -1 lets it decide from the zone's rules.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// ---- ExtOptions ---------------------------------------------------------------------------------

std::string NormalizeExtOptions(const std::string& text) {
    const std::string trimmed = TrimText(text);
    std::string result;
    result.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '\r') {
            result += '\n';
            // Skips the line feed of a CR LF pair, so that the pair yields one break and not two.
            if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
        } else if (trimmed.compare(i, 6, "<CRLF>") == 0) {
            result += '\n';
            // Five here and one from the loop step over the six characters of the mark.
            i += 5;
        } else {
            result += trimmed[i];
        }
    }
    return result;
}

std::vector<TExtOption> SplitExtOptions(const std::string& text) {
    const std::string normalized = NormalizeExtOptions(text);
    std::vector<TExtOption> options;
    std::size_t start = 0;
    // The last line needs no line feed: its end is set to the size, and the next start then lies
    // past it and ends the loop.
    while (start <= normalized.size()) {
        std::size_t end = normalized.find('\n', start);
        if (end == std::string::npos) end = normalized.size();
        const std::string line = normalized.substr(start, end - start);
        if (!line.empty()) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                options.push_back({LowerCaseText(line), ""});
            else
                options.push_back({LowerCaseText(line.substr(0, eq)), line.substr(eq + 1)});
        }
        start = end + 1;
    }
    return options;
}

TExtOptionGroup ExtOptionGroupOf(const std::string& lowerName) {
    struct Entry {
        const char* name;
        TExtOptionGroup group;
    };
    static const Entry kGroups[] = {
        {"newvideo", ogNewStream}, {"newaudio", ogNewStream}, {"newsubtitle", ogNewStream},
        {"apre", ogPreset},        {"vpre", ogPreset},        {"spre", ogPreset},
        {"acodec", ogCodec},       {"vcodec", ogCodec},       {"scodec", ogCodec},
        {"s", ogFrameSize},        {"vfilters", ogFilters},
    };
    for (const Entry& entry : kGroups)
        if (lowerName == entry.name) return entry.group;
    return ogOther;
}

std::vector<TExtOption> ExtOptionsOfGroup(const std::string& text, TExtOptionGroup group) {
    std::vector<TExtOption> selected;
    // The list is a temporary that lives until the loop ends, so its entries can be moved out.
    for (TExtOption& option : SplitExtOptions(text))
        if (ExtOptionGroupOf(option.Name) == group) selected.push_back(std::move(option));
    return selected;
}

// ---- Text forms ---------------------------------------------------------------------------------

namespace {

void SetTimeFromText(std::int64_t& field, const std::string& value) {
    // Text that is not a whole number leaves the field alone, so a new record keeps kNoTimestamp.
    if (auto number = ParseInteger64(value)) field = *number;
}

} // namespace

TInputOptions InputOptionsFromText(const std::string& text) {
    TInputOptions options;
    for (const TExtOption& option : SplitExtOptions(text)) {
        // Lines that are not "timestart" are rebuilt with their lower-cased name; one without "="
        // gains it and still splits into the same pair.
        if (option.Name == "timestart")
            SetTimeFromText(options.TimeStart, option.Value);
        else
            options.ExtOptions += option.Name + "=" + option.Value + "\n";
    }
    return options;
}

TOutputOptions OutputOptionsFromText(const std::string& text) {
    TOutputOptions options;
    for (const TExtOption& option : SplitExtOptions(text)) {
        // The name alone sets the flag; its value is not read.
        if (option.Name == "hook" || option.Name == "customhook")
            options.CustomHook = true;
        else if (option.Name == "join")
            options.Join = true;
        else if (option.Name == "maxrecordingtime")
            options.UseMaxRecordingTime = true;
        else if (option.Name == "timestart")
            SetTimeFromText(options.TimeStart, option.Value);
        else if (option.Name == "timelength")
            SetTimeFromText(options.TimeLength, option.Value);
    }
    // Keeps the text as given, recognised lines included, whereas the input record leaves its
    // start time line out.
    options.ExtOptions = text;
    return options;
}

} // namespace lumavid

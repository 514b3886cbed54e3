#include "engine/options/LegacyOptions.h"

#include <map>
#include <utility>

namespace lumavid {

namespace {

// An older flag and what it became. value_on / value_off are the values set for "+flag" and
// "-flag"; an empty name means the flag has no successor.
struct TFlagSuccessor {
    const char* name;
    const char* value_on;
    const char* value_off;
};

using TFlagTable = std::map<std::string, TFlagSuccessor>;

// Flags of "flags" that moved into private options of the encoders.
const TFlagTable& FlagSuccessors() {
    static const TFlagTable table{
        {"scan_offset", {"scan_offset", "1", "0"}}, // MPEG-2 video
        {"alt", {"alternate_scan", "1", "0"}},      // MPEG-2 video
        {"gmc", {"gmc", "1", "0"}},                 // MPEG-4 part 2
        {"part", {"data_partitioning", "1", "0"}},  // MPEG-4 part 2
        {"umv", {"umv", "1", "0"}},                 // H.263+
        {"aiv", {"aiv", "1", "0"}},                 // H.263+
        {"slice", {"structured_slices", "1", "0"}}, // H.263+
        {"obmc", {"obmc", "1", "0"}},               // H.263
        {"mv0", {"mpv_flags", "+mv0", "-mv0"}},
        {"naq", {"mpv_flags", "+naq", "-naq"}},
        {"qprd", {"mpv_flags", "+qp_rd", "-qp_rd"}},
        {"cbp", {"mpv_flags", "+cbp_rd", "-cbp_rd"}},
        {"trell", {"trellis", "1", "0"}},
    };
    return table;
}

// Flags of "flags2": mostly options of the H.264 encoder wrapper now.
const TFlagTable& Flag2Successors() {
    static const TFlagTable table{
        {"wpred", {"weightb", "1", "0"}},
        {"dct8x8", {"8x8dct", "1", "0"}},
        {"mixed_refs", {"mixed-refs", "1", "0"}},
        {"fastpskip", {"fast-pskip", "1", "0"}},
        {"mbtree", {"mbtree", "1", "0"}},
        {"bpyramid", {"b-pyramid", "normal", "none"}},
        {"aud", {"aud", "1", "0"}},
        {"ssim", {"ssim", "1", "0"}},
        {"psy", {"psy", "1", "0"}},
        {"intra_refresh", {"intra-refresh", "1", "0"}},
        {"skiprd", {"mpv_flags", "+skip_rd", "-skip_rd"}},
        {"sgop", {"mpv_flags", "+strict_gop", "-strict_gop"}},
        {"non_linear_q", {"non_linear_quant", "1", "0"}},
        {"intra_vlc", {"intra_vlc", "1", "0"}},
        {"drop_frame_timecode", {"drop_frame_timecode", "1", "0"}},
        {"bit_reservoir", {"reservoir", "1", "0"}},
        {"brdo", {"", "", ""}},
    };
    return table;
}

// Options renamed in the encoders' private option sets; values keep their meaning.
const std::map<std::string, std::string>& RenamedOptions() {
    static const std::map<std::string, std::string> table{
        {"cqp", "qp"},
        {"directpred", "direct-pred"},
        {"rc_lookahead", "rc-lookahead"},
        {"aq_mode", "aq-mode"},
        {"aq_strength", "aq-strength"},
        {"complexityblur", "cplxblur"},
        {"nr", "noise_reduction"},
        {"qsquish", "rc_qsquish"},
        {"skipcmp", "skip_cmp"},
    };
    return table;
}

// Older partition flags of the H.264 encoder and the names its partition list uses.
const std::map<std::string, std::string>& PartitionNames() {
    static const std::map<std::string, std::string> table{
        {"parti4x4", "i4x4"}, {"parti8x8", "i8x8"}, {"partp4x4", "p4x4"},
        {"partp8x8", "p8x8"}, {"partb8x8", "b8x8"},
    };
    return table;
}

struct TFlagToken {
    char sign; // '+', '-', or 0 when written without one
    std::string name;
};

// Splits "+a-b+c" (or "a+b") into its tokens.
std::vector<TFlagToken> SplitFlags(const std::string& value) {
    std::vector<TFlagToken> tokens;
    size_t pos = 0;
    while (pos < value.size()) {
        char sign = 0;
        if (value[pos] == '+' || value[pos] == '-') sign = value[pos++];
        size_t end = value.find_first_of("+-", pos);
        if (end == std::string::npos) end = value.size();
        tokens.push_back({sign, value.substr(pos, end - pos)});
        pos = end;
    }
    return tokens;
}

bool TranslateFlags(const std::string& name, const std::string& value, const TFlagTable& table,
                    std::vector<TOptionSetting>& settings) {
    const std::vector<TFlagToken> tokens = SplitFlags(value);
    bool legacy = false;
    for (const TFlagToken& token : tokens)
        legacy = legacy || table.count(token.name) != 0;
    if (!legacy) return false;
    std::string generic;
    for (const TFlagToken& token : tokens) {
        auto it = table.find(token.name);
        if (it == table.end()) {
            if (token.sign != 0) generic += token.sign;
            generic += token.name;
        } else if (it->second.name[0] == '\0') {
            settings.push_back(
                {"", name + "=" + (token.sign ? std::string(1, token.sign) : "") + token.name});
        } else {
            const TFlagSuccessor& successor = it->second;
            settings.push_back(
                {successor.name, token.sign == '-' ? successor.value_off : successor.value_on});
        }
    }
    if (!generic.empty()) settings.insert(settings.begin(), {name, generic});
    return true;
}

// "+parti8x8-partp4x4..." becomes the list of the partitions switched on, or "none".
bool TranslatePartitions(const std::string& value, std::vector<TOptionSetting>& settings) {
    std::vector<std::string> on;
    for (const TFlagToken& token : SplitFlags(value)) {
        auto it = PartitionNames().find(token.name);
        if (it == PartitionNames().end())
            return false; // already in the current form ("all", "i8x8,p8x8", ...)
        if (token.sign != '-') on.push_back(it->second);
    }
    std::string list;
    for (const std::string& part : on)
        list += (list.empty() ? "" : ",") + part;
    settings.push_back({"partitions", list.empty() ? "none" : list});
    return true;
}

} // namespace

bool TranslateLegacyOption(const std::string& name, const std::string& value,
                           std::vector<TOptionSetting>& settings) {
    settings.clear();
    if (auto it = RenamedOptions().find(name); it != RenamedOptions().end()) {
        settings.push_back({it->second, value});
        return true;
    }
    if (name == "flags") return TranslateFlags(name, value, FlagSuccessors(), settings);
    if (name == "flags2") return TranslateFlags(name, value, Flag2Successors(), settings);
    if (name == "partitions") return TranslatePartitions(value, settings);
    return false;
}

} // namespace lumavid

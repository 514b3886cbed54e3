/*
 * Holds a table of libx264 option sets and applies one such set, or a preset file of the same
 * form, to the converter. LoadPreset looks first for a built-in whose name equals the value, then
 * for one named codec, hyphen, value, and last for a file at that path. Whichever is found becomes
 * one text, so built-ins and files pass through the same splitting into lines and the same
 * name=value checks. Each line goes either to a codec choice or to SetCodecOption, and the first
 * one refused ends the load with an FFmpegException.
 */
#include "engine/options/Presets.h"

#include "engine/converter/FFmpeg.h"
#include "engine/runtime/FFmpegException.h"
#include "base/TextParse.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumavid {

// Kept exactly as the presets were written for the older H.264 encoder wrapper; the option layer
// translates the older names and flags to the current wrapper's options.
const std::vector<TBuiltinPreset>& BuiltinPresets() {
    // The table is built on the first call and lives until the program ends; as it is const,
    // references and pointers into it stay valid. The adjacent string literals of an entry join
    // into one text, so each needs its own closing line feed: without the one after "bf=0" in
    // libx264-baseline, LoadPreset would see a single option bf with the argument
    // "0flags2=-wpred-dct8x8+mbtree". A new entry needs a name that differs from the others by
    // more than case, since the search returns the first match.
    static const std::vector<TBuiltinPreset> presets{
        {"libx264-baseline", "coder=0\n"
                             "bf=0\n"
                             "flags2=-wpred-dct8x8+mbtree\n"
                             "wpredp=0\n"},
        {"libx264-default", "coder=1\n"
                            "flags=+loop\n"
                            "cmp=+chroma\n"
                            "partitions=+parti8x8+parti4x4+partp8x8+partb8x8\n"
                            "me_method=hex\n"
                            "subq=7\n"
                            "me_range=16\n"
                            "g=250\n"
                            "keyint_min=25\n"
                            "sc_threshold=40\n"
                            "i_qfactor=0.71\n"
                            "b_strategy=1\n"
                            "qcomp=0.6\n"
                            "qmin=10\n"
                            "qmax=51\n"
                            "qdiff=4\n"
                            "bf=3\n"
                            "refs=3\n"
                            "directpred=1\n"
                            "trellis=1\n"
                            "flags2=+mixed_refs+wpred+dct8x8+fastpskip+mbtree\n"
                            "wpredp=2\n"},
        {"libx264-fastfirstpass", "coder=1\n"
                                  "flags=+loop\n"
                                  "cmp=+chroma\n"
                                  "partitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\n"
                                  "me_method=dia\n"
                                  "subq=2\n"
                                  "me_range=16\n"
                                  "g=250\n"
                                  "keyint_min=25\n"
                                  "sc_threshold=40\n"
                                  "i_qfactor=0.71\n"
                                  "b_strategy=1\n"
                                  "qcomp=0.6\n"
                                  "qmin=10\n"
                                  "qmax=51\n"
                                  "qdiff=4\n"
                                  "bf=3\n"
                                  "refs=1\n"
                                  "directpred=3\n"
                                  "trellis=0\n"
                                  "flags2=-bpyramid-wpred-mixed_refs-dct8x8+fastpskip+mbtree\n"
                                  "wpredp=2\n"},
        {"libx264-hq", "coder=1\n"
                       "flags=+loop\n"
                       "cmp=+chroma\n"
                       "partitions=+parti8x8+parti4x4+partp8x8+partb8x8\n"
                       "me_method=umh\n"
                       "subq=8\n"
                       "me_range=16\n"
                       "g=250\n"
                       "keyint_min=25\n"
                       "sc_threshold=40\n"
                       "i_qfactor=0.71\n"
                       "b_strategy=2\n"
                       "qcomp=0.6\n"
                       "qmin=10\n"
                       "qmax=51\n"
                       "qdiff=4\n"
                       "bf=3\n"
                       "refs=4\n"
                       "directpred=3\n"
                       "trellis=1\n"
                       "flags2=+wpred+mixed_refs+dct8x8+fastpskip+mbtree\n"
                       "wpredp=2\n"},
        {"libx264-ipod320", "coder=0\n"
                            "bf=0\n"
                            "flags2=-wpred-dct8x8+mbtree\n"
                            "level=13\n"
                            "maxrate=768000\n"
                            "bufsize=3000000\n"
                            "wpredp=0\n"},
        {"libx264-ipod640", "coder=0\n"
                            "bf=0\n"
                            "refs=1\n"
                            "flags2=-wpred-dct8x8+mbtree\n"
                            "level=30\n"
                            "maxrate=10000000\n"
                            "bufsize=10000000\n"
                            "wpredp=0\n"},
        {"libx264-lossless_fast", "coder=0\n"
                                  "flags=+loop\n"
                                  "cmp=+chroma\n"
                                  "partitions=-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8\n"
                                  "me_method=hex\n"
                                  "subq=3\n"
                                  "me_range=16\n"
                                  "g=250\n"
                                  "keyint_min=25\n"
                                  "sc_threshold=40\n"
                                  "i_qfactor=0.71\n"
                                  "b_strategy=1\n"
                                  "qcomp=0.6\n"
                                  "qmin=10\n"
                                  "qmax=51\n"
                                  "qdiff=4\n"
                                  "directpred=1\n"
                                  "flags2=+fastpskip+mbtree\n"
                                  "cqp=0\n"
                                  "wpredp=0\n"},
        {"libx264-lossless_max", "coder=1\n"
                                 "flags=+loop\n"
                                 "cmp=+chroma\n"
                                 "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\n"
                                 "me_method=esa\n"
                                 "subq=8\n"
                                 "me_range=16\n"
                                 "g=250\n"
                                 "keyint_min=25\n"
                                 "sc_threshold=40\n"
                                 "i_qfactor=0.71\n"
                                 "b_strategy=1\n"
                                 "qcomp=0.6\n"
                                 "qmin=10\n"
                                 "qmax=51\n"
                                 "qdiff=4\n"
                                 "refs=16\n"
                                 "directpred=1\n"
                                 "flags2=+mixed_refs+dct8x8+fastpskip+mbtree\n"
                                 "cqp=0\n"
                                 "wpredp=2\n"},
        {"libx264-lossless_medium", "coder=1\n"
                                    "flags=+loop\n"
                                    "cmp=+chroma\n"
                                    "partitions=-parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\n"
                                    "me_method=hex\n"
                                    "subq=5\n"
                                    "me_range=16\n"
                                    "g=250\n"
                                    "keyint_min=25\n"
                                    "sc_threshold=40\n"
                                    "i_qfactor=0.71\n"
                                    "b_strategy=1\n"
                                    "qcomp=0.6\n"
                                    "qmin=10\n"
                                    "qmax=51\n"
                                    "qdiff=4\n"
                                    "directpred=1\n"
                                    "flags2=+fastpskip+mbtree\n"
                                    "cqp=0\n"
                                    "wpredp=2\n"},
        {"libx264-lossless_slow", "coder=1\n"
                                  "flags=+loop\n"
                                  "cmp=+chroma\n"
                                  "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\n"
                                  "me_method=umh\n"
                                  "subq=6\n"
                                  "me_range=16\n"
                                  "g=250\n"
                                  "keyint_min=25\n"
                                  "sc_threshold=40\n"
                                  "i_qfactor=0.71\n"
                                  "b_strategy=1\n"
                                  "qcomp=0.6\n"
                                  "qmin=10\n"
                                  "qmax=51\n"
                                  "qdiff=4\n"
                                  "refs=2\n"
                                  "directpred=1\n"
                                  "flags2=+dct8x8+fastpskip+mbtree\n"
                                  "cqp=0\n"
                                  "wpredp=2\n"},
        {"libx264-lossless_slower", "coder=1\n"
                                    "flags=+loop\n"
                                    "cmp=+chroma\n"
                                    "partitions=+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8\n"
                                    "me_method=umh\n"
                                    "subq=8\n"
                                    "me_range=16\n"
                                    "g=250\n"
                                    "keyint_min=25\n"
                                    "sc_threshold=40\n"
                                    "i_qfactor=0.71\n"
                                    "b_strategy=1\n"
                                    "qcomp=0.6\n"
                                    "qmin=10\n"
                                    "qmax=51\n"
                                    "qdiff=4\n"
                                    "refs=4\n"
                                    "directpred=1\n"
                                    "flags2=+mixed_refs+dct8x8+fastpskip+mbtree\n"
                                    "cqp=0\n"
                                    "wpredp=2\n"},
        {"libx264-lossless_ultrafast", "coder=0\n"
                                       "flags=+loop\n"
                                       "cmp=+chroma\n"
                                       "partitions=-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8\n"
                                       "me_method=dia\n"
                                       "subq=0\n"
                                       "me_range=16\n"
                                       "g=250\n"
                                       "keyint_min=25\n"
                                       "sc_threshold=40\n"
                                       "i_qfactor=0.71\n"
                                       "b_strategy=1\n"
                                       "qcomp=0.6\n"
                                       "qmin=10\n"
                                       "qmax=51\n"
                                       "qdiff=4\n"
                                       "directpred=1\n"
                                       "flags2=+fastpskip+mbtree\n"
                                       "cqp=0\n"},
        {"libx264-main", "flags2=-dct8x8+mbtree\n"},
        {"libx264-max", "coder=1\n"
                        "flags=+loop\n"
                        "cmp=+chroma\n"
                        "partitions=+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8\n"
                        "me_method=tesa\n"
                        "subq=10\n"
                        "me_range=24\n"
                        "g=250\n"
                        "keyint_min=25\n"
                        "sc_threshold=40\n"
                        "i_qfactor=0.71\n"
                        "b_strategy=2\n"
                        "qcomp=0.6\n"
                        "qmin=10\n"
                        "qmax=51\n"
                        "qdiff=4\n"
                        "bf=3\n"
                        "refs=16\n"
                        "directpred=3\n"
                        "trellis=2\n"
                        "flags2=+wpred+mixed_refs+dct8x8-fastpskip+mbtree\n"
                        "wpredp=2\n"},
        {"libx264-normal", "coder=1\n"
                           "flags=+loop\n"
                           "cmp=+chroma\n"
                           "partitions=+parti8x8+parti4x4+partp8x8+partb8x8\n"
                           "me_method=hex\n"
                           "subq=6\n"
                           "me_range=16\n"
                           "g=250\n"
                           "keyint_min=25\n"
                           "sc_threshold=40\n"
                           "i_qfactor=0.71\n"
                           "b_strategy=1\n"
                           "qcomp=0.6\n"
                           "qmin=10\n"
                           "qmax=51\n"
                           "qdiff=4\n"
                           "bf=3\n"
                           "refs=2\n"
                           "directpred=3\n"
                           "trellis=0\n"
                           "flags2=+wpred+dct8x8+fastpskip+mbtree\n"
                           "wpredp=2\n"},
        {"libx264-slowfirstpass", "coder=1\n"
                                  "flags=+loop\n"
                                  "cmp=+chroma\n"
                                  "partitions=+parti8x8+parti4x4+partp8x8+partb8x8\n"
                                  "me_method=hex\n"
                                  "subq=6\n"
                                  "me_range=16\n"
                                  "g=250\n"
                                  "keyint_min=25\n"
                                  "sc_threshold=40\n"
                                  "i_qfactor=0.71\n"
                                  "b_strategy=2\n"
                                  "qcomp=0.6\n"
                                  "qmin=10\n"
                                  "qmax=51\n"
                                  "qdiff=4\n"
                                  "bf=3\n"
                                  "refs=1\n"
                                  "directpred=3\n"
                                  "trellis=0\n"
                                  "flags2=+wpred+dct8x8+fastpskip+mbtree\n"
                                  "wpredp=2\n"},
    };
    return presets;
}

// Scans the table from the start and compares whole names, so "LIBX264-HQ" finds libx264-hq while
// plain "hq" finds nothing; LoadPreset puts the codec name in front for such short forms.
const TBuiltinPreset* FindBuiltinPreset(const std::string& name) {
    // The loop variable must stay a reference: the address returned is that of the table's
    // element, and with a copy it would point to a local that is gone on return.
    for (const TBuiltinPreset& preset : BuiltinPresets())
        if (SameTextIgnoringCase(preset.name, name)) return &preset;
    return nullptr;
}

namespace {

// Copies the file's bytes into text, or returns false when fileName is not a regular file or
// cannot be opened; LoadPreset reports both cases as a preset that was not found.
bool ReadPresetFile(const std::string& fileName, std::string& text) {
    // With an error code passed, a failing file system query gives false here instead of throwing
    // a std::filesystem exception that callers expecting FFmpegException would not catch.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    // Binary mode leaves carriage returns in place on platforms whose text mode converts line
    // ends; PresetLines deals with each form itself.
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream content;
    // The copy goes through the stream buffer, so the state of in stays as opening left it. An
    // empty file sets the fail bit on content, not on in, and therefore counts as read: LoadPreset
    // then applies nothing and raises no error.
    content << in.rdbuf();
    text = content.str();
    return static_cast<bool>(in);
}

// Splits preset text into trimmed, non-empty lines, whichever line end it uses. "a=1\r\nb=2\rc=3"
// gives a=1, b=2 and c=3.
std::vector<std::string> PresetLines(const std::string& text) {
    std::string normalised;
    const std::string trimmed = TrimText(text);
    for (size_t i = 0; i < trimmed.size(); ++i) {
        // std::getline below splits at line feeds only, so a lone carriage return has to become
        // one or two options would run together. In a CR LF pair the line feed is stepped over,
        // which makes the pair a single break.
        if (trimmed[i] == '\r') {
            normalised += '\n';
            if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
        } else {
            normalised += trimmed[i];
        }
    }
    std::vector<std::string> lines;
    std::istringstream stream(normalised);
    // Blank lines are dropped, but there is no comment syntax: a line such as "# fast" is kept,
    // and LoadPreset refuses it because it has no equals sign.
    for (std::string line; std::getline(stream, line);)
        if (std::string t = TrimText(line); !t.empty()) lines.push_back(std::move(t));
    return lines;
}

} // namespace

// Only the first letter of kind counts: f means that value is a file path, v and a stand for video
// and audio, and other letters are taken as subtitle. The kind steers the search alone; once a
// preset is found, its lines may set options and codecs of any sort.
void TCustomFFmpeg::LoadPreset(const std::string& kind, const std::string& value) {
    // Nothing to load is not an error. The test also ensures that kind[0] below reads a real
    // character.
    if (kind.empty() || value.empty()) return;
    const TBuiltinPreset* builtin = nullptr;
    // Kind f skips the table, so a file that bears the name of a built-in preset can still be
    // loaded. For the other kinds the built-in wins over such a file.
    if (kind[0] != 'f') {
        builtin = FindBuiltinPreset(value);
        // Refers to the converter's own member, not a copy. It is last used before the loop below,
        // where a vcodec, acodec or scodec line may change that member, so such a line has no
        // effect on which preset this call finds.
        const std::optional<std::string>& codec =
            kind[0] == 'v' && Fvideo_codec_name   ? Fvideo_codec_name
            : kind[0] == 'a' && Faudio_codec_name ? Faudio_codec_name
                                                  : Fsubtitle_codec_name;
        // The full name has priority. With the codec "libx264" and the value "hq" the first search
        // fails and this one finds libx264-hq; without a codec name it is skipped and value is
        // tried as a file.
        if (builtin == nullptr && codec) builtin = FindBuiltinPreset(*codec + "-" + value);
    }
    // presetName serves the error messages only: the path for a file, or the table's spelling for
    // a built-in, so "hq" is reported as libx264-hq.
    std::string presetName = value, text;
    if (builtin != nullptr) {
        presetName = builtin->name;
        text = builtin->lines;
    } else if (!ReadPresetFile(value, text)) {
        // Thrown before any line is applied, so a preset that was not found leaves the converter's
        // options as they were.
        throw FFmpegException("Preset \"" + value + "\" not found");
    }

    // Lines take effect one at a time, from top to bottom. If the third is refused, the first two
    // have already been applied and are not undone.
    for (const std::string& line : PresetLines(text)) {
        // The first equals sign splits the line, so an argument may contain more of them: "x=a=b"
        // gives x and "a=b". Blanks next to the sign stay part of the name or the argument.
        const size_t eq = line.find('=');
        const std::string name = eq == std::string::npos ? line : line.substr(0, eq);
        const std::string arg = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        // Refuses "bf", "bf=" and "=0" alike; a line without an equals sign arrives here with an
        // empty arg.
        if (name.empty() || arg.empty())
            throw FFmpegException(presetName + ": Invalid syntax: \"" + line + "\"");
        // The lower-case form serves the three codec names alone; SetCodecOption gets the name as
        // written in the preset.
        const std::string lower = LowerCaseText(name);
        // These three set a converter member rather than a codec option, so they must be picked
        // out before SetCodecOption sees them. Each passes its codec name together with the
        // matching stream copy member, and the two must belong to the same stream type.
        if (lower == "acodec")
            SetCodecChoice(Faudio_codec_name, Faudio_stream_copy, arg);
        else if (lower == "vcodec")
            SetCodecChoice(Fvideo_codec_name, Fvideo_stream_copy, arg);
        else if (lower == "scodec")
            SetCodecChoice(Fsubtitle_codec_name, Fsubtitle_stream_copy, arg);
        else if (!SetCodecOption(name, arg))
            throw FFmpegException(presetName + ": Invalid option or argument: \"" + line +
                                  "\", parsed as \"" + name + "\" = \"" + arg + "\"");
    }
}

} // namespace lumavid

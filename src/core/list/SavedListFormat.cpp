/*
 * Turns the saved jobs into text and back. One table of fields drives both directions: writing
 * walks it in order and skips values equal to those of a new record, while reading looks a key up
 * in it and stores the value in the latest job begun. The reader is strict: a line it cannot
 * place, a value it cannot convert or a wrong closing count rejects the whole list. Jobs are
 * gathered in a local list and handed over only once the closing line agrees, so a caller never
 * gets part of a list.
 */
#include "core/list/SavedListFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <type_traits>

namespace lumavid {

namespace {

// The trailing space here and in kEndLine is part of the match: the number must follow at once,
// because the number reader does not skip spaces.
constexpr std::string_view kMagic = "LumavidJobList ";
constexpr std::string_view kJobLine = "Job";
constexpr std::string_view kEndLine = "End ";

// Indexed by the value of TJobState in both directions, so the order here must be that of the
// enum. Renaming an entry makes lists saved under the old name unreadable.
constexpr std::array<std::string_view, 5> kStateNames = {"waiting", "running", "finished", "failed",
                                                         "stopped"};

// Keeps a value on one line: a line feed in a file name becomes "%0A", so it cannot end the
// "key=value" line early. "%" itself becomes "%25", which lets Unescaped tell an escape from plain
// text.
std::string Escaped(std::string_view value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(value.size());
    for (const char c : value) {
        // Where char is signed, a byte above 127 would be negative, so it would pass the test
        // below 32 and give a negative index into hex. As unsigned it is copied unchanged, which
        // keeps UTF-8 names readable in the file.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '%') {
            text += '%';
            text += hex[byte >> 4];
            text += hex[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

// Takes lower case too, although Escaped writes upper case.
std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

// The reverse of Escaped. A malformed escape makes the whole value invalid instead of being kept
// as plain text.
std::optional<std::string> Unescaped(std::string_view text) {
    std::string value;
    value.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            value += text[i];
            continue;
        }
        // Both digits must lie within the text: in "%41" the size is 3 and i + 2 is 2, which
        // passes, while "%4" is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (!high || !low) return std::nullopt;
        // For "%0A" this is 0 << 4 | 10, the byte 10.
        value += char(*high << 4 | *low);
        i += 2;
    }
    return value;
}

template <class T> std::string ToText(const T& value) {
    if constexpr (std::is_same_v<T, std::string>)
        return Escaped(value);
    else if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else
        return std::to_string(value);
}

// Reads what ToText wrote. On failure value keeps what it held, which NumberOnceText and the start
// values of a new record rely on.
template <class T> bool FromText(std::string_view text, T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        std::optional<std::string> bytes = Unescaped(text);
        if (bytes) value = std::move(*bytes);
        return bytes.has_value();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (text != "0" && text != "1") return false;
        value = text == "1";
        return true;
    } else {
        T number{};
        // from_chars ignores the locale and takes no leading space or plus sign. An empty text or
        // a number out of range for T gives an error; comparing end with the end of the text also
        // refuses trailing characters, as in "12px".
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()) return false;
        value = number;
        return true;
    }
}

// One field of a job's record: its key, the key version 1 gave it, and how its value is written
// and read.
struct TField {
    std::string_view Key;
    std::string_view FirstKey;
    // Write gives the escaped text that stands after "=", so it can be compared and saved as it
    // is.
    std::function<std::string(const TOutFileSet&)> Write;
    std::function<bool(TOutFileSet&, std::string_view)> Read;
    // How version 1 wrote the field, where that differs from Read.
    std::function<bool(TOutFileSet&, std::string_view)> ReadFirst = nullptr;
};

// access is a member pointer of the record or a callable that returns a reference to the field.
template <class Access>
TField Field(std::string_view key, std::string_view firstKey, Access access) {
    // std::invoke treats a member pointer and a callable alike, and the type of the field it
    // yields picks the branch of ToText and FromText. A callable must therefore accept a const
    // record for writing and a mutable one for reading.
    return {key, firstKey,
            [access](const TOutFileSet& record) { return ToText(std::invoke(access, record)); },
            [access](TOutFileSet& record, std::string_view text) {
                return FromText(text, std::invoke(access, record));
            }};
}

// A number that version 1 kept as the text of its box (the volume, the crop and pad sizes): a
// text that is no number leaves the start value, as the box did not count while unticked.
TField NumberOnceText(std::string_view key, std::string_view firstKey, int TOutFileSet::*member) {
    TField field = Field(key, firstKey, member);
    field.ReadFirst = [member](TOutFileSet& record, std::string_view text) {
        // A local variable takes the number first. The result is true even for "abc", so such a
        // text does not condemn a version 1 list.
        int value = 0;
        if (FromText(text, value)) record.*member = value;
        return true;
    };
    return field;
}

// The table behind both versions of the format. A field of the record that is missing here is not
// saved and comes back at its start value. Changing a key makes lists that contain the old one
// count as damaged.
const std::vector<TField>& Fields() {
    using R = TOutFileSet;
    // Built once, on first use. The font fields lie one level deeper than a member pointer can
    // reach, hence the generic lambdas; their "auto&" return type keeps a reference, where plain
    // "auto" would give a copy that reading could not store into.
    static const std::vector<TField> fields = {
        Field("FileName", "FileName", &R::FileName),
        Field("OutputFileName", "OutputFileName", &R::OutputFileName),
        Field("ProfileCategory", "cbxProfile1ItemIndex", &R::ProfileCategory),
        Field("ProfileItem", "cbxProfile2ItemIndex", &R::ProfileItem),
        Field("TrimStart", "trcPreviewSelStart", &R::TrimStart),
        Field("TrimEnd", "trcPreviewSelEnd", &R::TrimEnd),
        Field("StartPositionFrames", "StartPositionFrames", &R::StartPositionFrames),
        Field("TrimOn", "chkCutClipChecked", &R::TrimOn),
        Field("Norm", "grpNormItemIndex", &R::Norm),
        Field("AspectRatio", "grpAspectRatioItemIndex", &R::AspectRatio),
        Field("VolumeOn", "chkAudioVolumeChecked", &R::VolumeOn),
        NumberOnceText("Volume", "edtAudioVolumeText", &R::Volume),
        Field("NormaliseLoudness", "NormaliseLoudness", &R::NormaliseLoudness),
        Field("LoudnessTarget", "LoudnessTarget", &R::LoudnessTarget),
        Field("TargetSizeBytes", "TargetSizeBytes", &R::TargetSizeBytes),
        Field("CropOn", "chkCropChecked", &R::CropOn),
        NumberOnceText("CropTop", "edtCropTopText", &R::CropTop),
        NumberOnceText("CropBottom", "edtCropBottomText", &R::CropBottom),
        NumberOnceText("CropLeft", "edtCropLeftText", &R::CropLeft),
        NumberOnceText("CropRight", "edtCropRightText", &R::CropRight),
        Field("PadOn", "chkPadChecked", &R::PadOn),
        NumberOnceText("PadTop", "edtPadTopText", &R::PadTop),
        NumberOnceText("PadBottom", "edtPadBottomText", &R::PadBottom),
        NumberOnceText("PadLeft", "edtPadLeftText", &R::PadLeft),
        NumberOnceText("PadRight", "edtPadRightText", &R::PadRight),
        Field("FlipVertical", "chkVertFlipChecked", &R::FlipVertical),
        Field("FlipHorizontal", "chkHoriFlipChecked", &R::FlipHorizontal),
        Field("Negate", "chkNegateChecked", &R::Negate),
        Field("ScaleOn", "chkScaleChecked", &R::ScaleOn),
        Field("RotateOn", "chkRotateChecked", &R::RotateOn),
        Field("TimestampsOn", "chkSetPTSChecked", &R::TimestampsOn),
        Field("ScaleSize", "edtScaleText", &R::ScaleSize),
        Field("RotateAngle", "edtRotateText", &R::RotateAngle),
        Field("TimestampExpression", "edtSetPTSText", &R::TimestampExpression),
        Field("ImageOverlayOn", "chkAddImageChecked", &R::ImageOverlayOn),
        Field("ImageOverlayFile", "edtImageFileText", &R::ImageOverlayFile),
        Field("ImageOverlayLeft", "sEdAddImageLeftValue", &R::ImageOverlayLeft),
        Field("ImageOverlayTop", "sEdAddImageTopValue", &R::ImageOverlayTop),
        Field("ImageTransparentColor", "btnTransparentColorColorValue", &R::ImageTransparentColor),
        Field("ImageOpacity", "edtAlphaBlendValue", &R::ImageOpacity),
        Field("TextOverlayOn", "chkDelphiHookTxtChecked", &R::TextOverlayOn),
        Field("TextOverlay", "edtDelphiHookTxtText", &R::TextOverlay),
        Field("TextOverlayLeft", "sEdAddTextLeftValue", &R::TextOverlayLeft),
        Field("TextOverlayTop", "sEdAddTextTopValue", &R::TextOverlayTop),
        Field(
            "TextFontColor", "TextFontColor",
            [](auto& r) -> auto& { return r.TextOverlayFont.Color; }),
        Field(
            "TextFontName", "TextFontName",
            [](auto& r) -> auto& { return r.TextOverlayFont.Name; }),
        Field(
            "TextFontSize", "TextFontSize",
            [](auto& r) -> auto& { return r.TextOverlayFont.Size; }),
        Field(
            "TextFontStyle", "TextFontStyle",
            [](auto& r) -> auto& { return r.TextOverlayFont.Style; }),
        Field("CopyTimestamps", "chkCopyTimestampChecked", &R::CopyTimestamps),
        Field("CopyFittingStreams", "CopyFittingStreams", &R::CopyFittingStreams),
        Field("QualityTargetOn", "QualityTargetOn", &R::QualityTargetOn),
        Field("QualityTarget", "QualityTarget", &R::QualityTarget),
        Field("QualityMetric", "QualityMetric", &R::QualityMetric),
        Field("QualitySetting", "QualitySetting", &R::QualitySetting),
        Field("QualitySearchKey", "QualitySearchKey", &R::QualitySearchKey),
    };
    return fields;
}

// The text of each field of a new record, in the order of Fields().
const std::vector<std::string>& StartTexts() {
    // Compared with Fields() by index, so both must keep the same order and length. Comparing
    // texts rather than values spares the table a comparison for each type.
    static const std::vector<std::string> texts = [] {
        const TOutFileSet start{TEditSettings{}};
        std::vector<std::string> all;
        for (const TField& field : Fields())
            all.push_back(field.Write(start));
        return all;
    }();
    return texts;
}

// The field named key in a list of the given version.
const TField* FindField(std::string_view key, int version) {
    // Just one set of keys counts per version: "TrimOn" in a version 1 list is unknown, as is
    // "chkCutClipChecked" in version 2.
    for (const TField& field : Fields())
        if ((version == 1 ? field.FirstKey : field.Key) == key) return &field;
    return nullptr;
}

std::optional<TJobState> StateNamed(std::string_view name) {
    for (std::size_t i = 0; i < kStateNames.size(); ++i)
        if (kStateNames[i] == name) return TJobState(i);
    return std::nullopt;
}

// The lines of text without their line ends; a final line without one is a line as well.
std::vector<std::string_view> Lines(std::string_view text) {
    // The views point into text, which must outlive them. "a\nb\n" and "a\nb" both give two lines,
    // and an empty text gives none. A carriage return stays in its line, so a list saved again
    // with CRLF ends fails at the version number.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A final name is a name within the output folder, never a path.
bool ValidJob(const TSavedJob& job) {
    return job.Record.OutputFileName.find('/') == std::string::npos;
}

// One "key=value" line of the job being read from a list of the given version; false when the
// line does not belong there.
bool ReadJobLine(std::string_view line, int version, TSavedJob& job) {
    // The first "=" separates, since keys contain none; a value such as "/in/a=b.avi" stays whole.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    // State and WorkingFile belong to the job and not to its record, so they are absent from
    // Fields() and have the same key in both versions. A repeated key overwrites the earlier
    // value.
    if (key == "State") {
        const std::optional<TJobState> state = StateNamed(value);
        if (state) job.State = *state;
        return state.has_value();
    }
    if (key == "WorkingFile") return FromText(value, job.WorkingFile);
    const TField* field = FindField(key, version);
    if (!field) return false;
    // "edtCropTopText=abc" in version 1 leaves CropTop as it was, while "CropTop=abc" in version 2
    // is an error.
    return version == 1 && field->ReadFirst ? field->ReadFirst(job.Record, value)
                                            : field->Read(job.Record, value);
}

} // namespace

std::string SavedListText(const std::vector<TSavedJob>& jobs) {
    // The current version is written whatever version the jobs were read from, so saving converts
    // an old list.
    std::string text = std::string(kMagic) + std::to_string(kJobListVersion) + "\n";
    for (const TSavedJob& job : jobs) {
        text += std::string(kJobLine) + "\n";
        text += "State=" + std::string(kStateNames[std::size_t(job.State)]) + "\n";
        text += "WorkingFile=" + Escaped(job.WorkingFile) + "\n";
        // Fields at the start values of a new record are left out, which keeps a long list short.
        for (std::size_t i = 0; i < Fields().size(); ++i) {
            const std::string value = Fields()[i].Write(job.Record);
            // The reader fills a missing field from its own TEditSettings{}, so changing a start
            // value there also changes what lists already on disk mean for the fields they leave
            // out.
            if (value != StartTexts()[i]) text += std::string(Fields()[i].Key) + "=" + value + "\n";
        }
    }
    return text + std::string(kEndLine) + std::to_string(jobs.size()) + "\n";
}

TSavedListParse ParseSavedList(std::string_view text, std::vector<TSavedJob>& jobs) {
    jobs.clear();
    const std::vector<std::string_view> lines = Lines(text);
    int version = 0;
    if (lines.empty() || !lines.front().starts_with(kMagic) ||
        !FromText(lines.front().substr(kMagic.size()), version))
        return TSavedListParse::Damaged;
    // Decided before the body is looked at, so unknown keys of a later format are reported as
    // Newer and not as damage. With the present limits, 3 is Newer and 0 is Older.
    if (version > kJobListVersion) return TSavedListParse::Newer;
    if (version < kFirstJobListVersion) return TSavedListParse::Older;

    std::vector<TSavedJob> read;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line == kJobLine) {
            // Fields the file leaves out keep the start values of a new record.
            read.push_back(TSavedJob{TOutFileSet(TEditSettings{}), TJobState::Waiting, {}});
            continue;
        }
        if (line.starts_with(kEndLine)) {
            // "End 1" after two jobs, or with another line behind it, is damage. An empty list is
            // valid: its end line is "End 0". File names are checked here because the fields of a
            // job may come in any order.
            std::size_t count = 0;
            const bool last = i + 1 == lines.size();
            if (!last || !FromText(line.substr(kEndLine.size()), count) || count != read.size() ||
                !std::all_of(read.begin(), read.end(), ValidJob))
                return TSavedListParse::Damaged;
            jobs = std::move(read);
            return TSavedListParse::Read;
        }
        // A field before the first "Job" line has no job to go to. A blank line fails as well,
        // having no "=".
        if (read.empty() || !ReadJobLine(line, version, read.back()))
            return TSavedListParse::Damaged;
    }
    return TSavedListParse::Damaged; // no end line: cut short
}

} // namespace lumavid

#include "core/list/SavedListFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <type_traits>

namespace lumavid {

namespace {

constexpr std::string_view kMagic = "LumavidJobList ";
constexpr std::string_view kJobLine = "Job";
constexpr std::string_view kEndLine = "End ";

constexpr std::array<std::string_view, 5> kStateNames = {"waiting", "running", "finished", "failed",
                                                         "stopped"};

std::string Escaped(std::string_view value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(value.size());
    for (const char c : value) {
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

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

std::optional<std::string> Unescaped(std::string_view text) {
    std::string value;
    value.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            value += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const auto high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (!high || !low) return std::nullopt;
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
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()) return false;
        value = number;
        return true;
    }
}

// One field of a job's record: its key and how its value is written and read.
struct TField {
    std::string_view Key;
    std::function<std::string(const TOutFileSet&)> Write;
    std::function<bool(TOutFileSet&, std::string_view)> Read;
};

// access is a member pointer of the record or a callable that returns a reference to the field.
template <class Access> TField Field(std::string_view key, Access access) {
    return {key,
            [access](const TOutFileSet& record) { return ToText(std::invoke(access, record)); },
            [access](TOutFileSet& record, std::string_view text) {
                return FromText(text, std::invoke(access, record));
            }};
}

const std::vector<TField>& Fields() {
    using R = TOutFileSet;
    static const std::vector<TField> fields = {
        Field("FileName", &R::FileName),
        Field("OutputFileName", &R::OutputFileName),
        Field("cbxProfile1ItemIndex", &R::ProfileCategory),
        Field("cbxProfile2ItemIndex", &R::ProfileItem),
        Field("trcPreviewSelStart", &R::TrimStart),
        Field("trcPreviewSelEnd", &R::TrimEnd),
        Field("StartPositionFrames", &R::StartPositionFrames),
        Field("chkCutClipChecked", &R::TrimOn),
        Field("grpNormItemIndex", &R::Norm),
        Field("grpAspectRatioItemIndex", &R::AspectRatio),
        Field("chkAudioVolumeChecked", &R::VolumeOn),
        Field("edtAudioVolumeText", &R::Volume),
        Field("NormaliseLoudness", &R::NormaliseLoudness),
        Field("LoudnessTarget", &R::LoudnessTarget),
        Field("chkCropChecked", &R::CropOn),
        Field("edtCropTopText", &R::CropTop),
        Field("edtCropBottomText", &R::CropBottom),
        Field("edtCropLeftText", &R::CropLeft),
        Field("edtCropRightText", &R::CropRight),
        Field("chkPadChecked", &R::PadOn),
        Field("edtPadTopText", &R::PadTop),
        Field("edtPadBottomText", &R::PadBottom),
        Field("edtPadLeftText", &R::PadLeft),
        Field("edtPadRightText", &R::PadRight),
        Field("chkVertFlipChecked", &R::FlipVertical),
        Field("chkHoriFlipChecked", &R::FlipHorizontal),
        Field("chkNegateChecked", &R::Negate),
        Field("chkScaleChecked", &R::ScaleOn),
        Field("chkRotateChecked", &R::RotateOn),
        Field("chkSetPTSChecked", &R::TimestampsOn),
        Field("edtScaleText", &R::ScaleSize),
        Field("edtRotateText", &R::RotateAngle),
        Field("edtSetPTSText", &R::TimestampExpression),
        Field("chkAddImageChecked", &R::ImageOverlayOn),
        Field("edtImageFileText", &R::ImageOverlayFile),
        Field("sEdAddImageLeftValue", &R::ImageOverlayLeft),
        Field("sEdAddImageTopValue", &R::ImageOverlayTop),
        Field("btnTransparentColorColorValue", &R::ImageTransparentColor),
        Field("edtAlphaBlendValue", &R::ImageOpacity),
        Field("chkDelphiHookTxtChecked", &R::TextOverlayOn),
        Field("edtDelphiHookTxtText", &R::TextOverlay),
        Field("sEdAddTextLeftValue", &R::TextOverlayLeft),
        Field("sEdAddTextTopValue", &R::TextOverlayTop),
        Field(
            "TextFontColor", [](auto& r) -> auto& { return r.TextOverlayFont.Color; }),
        Field(
            "TextFontName", [](auto& r) -> auto& { return r.TextOverlayFont.Name; }),
        Field(
            "TextFontSize", [](auto& r) -> auto& { return r.TextOverlayFont.Size; }),
        Field(
            "TextFontStyle", [](auto& r) -> auto& { return r.TextOverlayFont.Style; }),
        Field("chkCopyTimestampChecked", &R::CopyTimestamps),
        Field("QualityTargetOn", &R::QualityTargetOn),
        Field("QualityTarget", &R::QualityTarget),
        Field("QualityMetric", &R::QualityMetric),
        Field("QualitySetting", &R::QualitySetting),
        Field("QualitySearchKey", &R::QualitySearchKey),
    };
    return fields;
}

// The text of each field of a new record, in the order of Fields().
const std::vector<std::string>& StartTexts() {
    static const std::vector<std::string> texts = [] {
        const TOutFileSet start{TEditSettings{}};
        std::vector<std::string> all;
        for (const TField& field : Fields())
            all.push_back(field.Write(start));
        return all;
    }();
    return texts;
}

const TField* FindField(std::string_view key) {
    for (const TField& field : Fields())
        if (field.Key == key) return &field;
    return nullptr;
}

std::optional<TJobState> StateNamed(std::string_view name) {
    for (std::size_t i = 0; i < kStateNames.size(); ++i)
        if (kStateNames[i] == name) return TJobState(i);
    return std::nullopt;
}

// The lines of text without their line ends; a final line without one is a line as well.
std::vector<std::string_view> Lines(std::string_view text) {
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

// One "key=value" line of the job being read; false when the line does not belong there.
bool ReadJobLine(std::string_view line, TSavedJob& job) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "State") {
        const std::optional<TJobState> state = StateNamed(value);
        if (state) job.State = *state;
        return state.has_value();
    }
    if (key == "WorkingFile") return FromText(value, job.WorkingFile);
    const TField* field = FindField(key);
    return field && field->Read(job.Record, value);
}

} // namespace

std::string SavedListText(const std::vector<TSavedJob>& jobs) {
    std::string text = std::string(kMagic) + std::to_string(kJobListVersion) + "\n";
    for (const TSavedJob& job : jobs) {
        text += std::string(kJobLine) + "\n";
        text += "State=" + std::string(kStateNames[std::size_t(job.State)]) + "\n";
        text += "WorkingFile=" + Escaped(job.WorkingFile) + "\n";
        // Fields at the start values of a new record are left out, which keeps a long list short.
        for (std::size_t i = 0; i < Fields().size(); ++i) {
            const std::string value = Fields()[i].Write(job.Record);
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
            std::size_t count = 0;
            const bool last = i + 1 == lines.size();
            if (!last || !FromText(line.substr(kEndLine.size()), count) || count != read.size() ||
                !std::all_of(read.begin(), read.end(), ValidJob))
                return TSavedListParse::Damaged;
            jobs = std::move(read);
            return TSavedListParse::Read;
        }
        if (read.empty() || !ReadJobLine(line, read.back())) return TSavedListParse::Damaged;
    }
    return TSavedListParse::Damaged; // no end line: cut short
}

} // namespace lumavid

/*
 * Turns an option record into text from a table of its fields. Each table entry pairs a name with
 * a function that reads one member and formats it through the ValueText overload for that member's
 * type. RecordText runs the table over both the given record and a freshly made one, so what
 * counts as changed is decided by the formatted text, not by the stored value. The two tables fix
 * which fields are written, under which names and in which order.
 */
#include "cli/RecordText.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace lumavid {

namespace {

// The CR of a CR LF pair is dropped and its LF becomes the marker, so a pair gives one marker. A
// lone CR or a lone LF gives one too, and LF followed by a lone CR gives two.
std::string ValueText(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
        if (value[i] == '\r' || value[i] == '\n')
            text += "<CRLF>";
        else
            text += value[i];
    }
    return text;
}
std::string ValueText(bool value) {
    return value ? "true" : "false";
}
std::string ValueText(int value) {
    return std::to_string(value);
}
std::string ValueText(unsigned value) {
    return std::to_string(value);
}
std::string ValueText(std::int64_t value) {
    return std::to_string(value);
}
// to_string takes the byte as an int, so 65 is written as 65 and not as the letter A.
std::string ValueText(std::uint8_t value) {
    return std::to_string(value);
}
// %g keeps six significant digits and drops trailing zeros: 25 is written as 25, and 1234567 as
// 1.23457e+06.
std::string ValueText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
// Narrowed to float first, so doubles print by the same rule as floats; a difference too small for
// six digits does not show in the text.
std::string ValueText(double value) {
    return ValueText(float(value));
}
std::string ValueText(TOptionTargetType value) {
    return value == ttIgnore ? "none" : TargetPresetName(value);
}
std::string ValueText(TOptionNormType value) {
    return NormText(value);
}
// Tells only whether a bitmap is set: two different pictures give the same text.
std::string ValueText(const std::shared_ptr<const TBitmap>& value) {
    return value ? "loaded" : "none";
}

// The std::function hides the member's type, so that fields of different types fit in one table
// for a record type.
template <class R> struct TField {
    const char* Name;
    std::function<std::string(const R&)> Text;
};

// C is deduced apart from R because a pointer to an inherited member has the base class's type.
// The ValueText overloads for built-in types must stand above this template, as a later one would
// not be found.
template <class R, class C, class T> TField<R> Field(const char* name, T C::*member) {
    return {name, [member](const R& r) { return ValueText(r.*member); }};
}

// A member pointer to the record cannot name a field inside its nested Info, so these fields need
// a lambda that goes through Info first.
template <class R, class T> TField<R> InfoField(const char* name, T TStreamInfo::*member) {
    return {name, [member](const R& r) { return ValueText(r.Info.*member); }};
}

// Every field whose text differs from the reset record's, FileName always.
template <class R> std::string RecordText(const R& record, const std::vector<TField<R>>& fields) {
    // The defaults come from the record type itself, so a changed default needs no change here.
    const R reset{};
    std::string text;
    for (const TField<R>& field : fields) {
        const std::string value = field.Text(record);
        // string_view compares the characters, where two bare char pointers would be compared by
        // address. With a reset value of false, a true DisableAudio gives the line
        // DisableAudio=true, and a false one gives none.
        if (std::string_view(field.Name) == "FileName" || value != field.Text(reset))
            text += std::string(field.Name) + "=" + value + "\n";
    }
    return text;
}

using I = TInputOptions;
using O = TOutputOptions;

// Built on the first call and kept until the program ends, so the returned reference stays valid
// between calls.
const std::vector<TField<I>>& InputFields() {
    static const std::vector<TField<I>> fields = {
        Field<I>("FileName", &I::FileName),     Field<I>("FileFormat", &I::FileFormat),
        Field<I>("TimeStart", &I::TimeStart),   Field<I>("ProgramID", &I::ProgramID),
        Field<I>("ExtOptions", &I::ExtOptions), Field<I>("Tag", &I::Tag),
    };
    return fields;
}

// A field added to the record stays out of the text until it gets an entry here. The quoted name
// is what is written, and nothing checks it against the member beside it.
const std::vector<TField<O>>& OutputFields() {
    static const std::vector<TField<O>> fields = {
        Field<O>("FileName", &O::FileName),
        Field<O>("FinalFileName", &O::FinalFileName),
        Field<O>("FileExt", &O::FileExt),
        Field<O>("FileFormat", &O::FileFormat),
        Field<O>("PacketSize", &O::PacketSize),
        Field<O>("MuxRate", &O::MuxRate),
        Field<O>("MuxDelay", &O::MuxDelay),
        Field<O>("MuxPreload", &O::MuxPreload),
        Field<O>("AudioCodec", &O::AudioCodec),
        Field<O>("AudioPreset", &O::AudioPreset),
        Field<O>("DisableAudio", &O::DisableAudio),
        Field<O>("AudioVolume", &O::AudioVolume),
        Field<O>("NormaliseLoudness", &O::NormaliseLoudness),
        Field<O>("LoudnessTarget", &O::LoudnessTarget),
        Field<O>("AudioChannels", &O::AudioChannels),
        Field<O>("AudioSampleRate", &O::AudioSampleRate),
        Field<O>("AudioBitrate", &O::AudioBitrate),
        Field<O>("AudioBitRateTolerance", &O::AudioBitRateTolerance),
        Field<O>("AudioLanguage", &O::AudioLanguage),
        Field<O>("AudioSyncMethod", &O::AudioSyncMethod),
        Field<O>("AudioTag", &O::AudioTag),
        Field<O>("VideoCodec", &O::VideoCodec),
        Field<O>("VideoPreset", &O::VideoPreset),
        Field<O>("DisableVideo", &O::DisableVideo),
        Field<O>("FrameRate", &O::FrameRate),
        Field<O>("FrameSize", &O::FrameSize),
        Field<O>("FrameAspectRatio", &O::FrameAspectRatio),
        Field<O>("CropTop", &O::CropTop),
        Field<O>("CropBottom", &O::CropBottom),
        Field<O>("CropLeft", &O::CropLeft),
        Field<O>("CropRight", &O::CropRight),
        Field<O>("PadTop", &O::PadTop),
        Field<O>("PadBottom", &O::PadBottom),
        Field<O>("PadLeft", &O::PadLeft),
        Field<O>("PadRight", &O::PadRight),
        Field<O>("PadColor", &O::PadColor),
        Field<O>("GroupPictureSize", &O::GroupPictureSize),
        Field<O>("VideoBitrate", &O::VideoBitrate),
        Field<O>("VideoMaxRate", &O::VideoMaxRate),
        Field<O>("VideoMinRate", &O::VideoMinRate),
        Field<O>("VideoBitRateTolerance", &O::VideoBitRateTolerance),
        Field<O>("VideoBufSize", &O::VideoBufSize),
        Field<O>("VideoSyncMethod", &O::VideoSyncMethod),
        Field<O>("VideoTag", &O::VideoTag),
        Field<O>("VideoFilters", &O::VideoFilters),
        Field<O>("VideoLanguage", &O::VideoLanguage),
        Field<O>("SubtitleCodec", &O::SubtitleCodec),
        Field<O>("SubtitlePreset", &O::SubtitlePreset),
        Field<O>("DisableSubtitle", &O::DisableSubtitle),
        Field<O>("SubtitleLanguage", &O::SubtitleLanguage),
        Field<O>("CopyTimestamp", &O::CopyTimestamp),
        Field<O>("TimeStart", &O::TimeStart),
        Field<O>("TimeLength", &O::TimeLength),
        InfoField<O>("Info.TimeStamp", &TStreamInfo::TimeStamp),
        InfoField<O>("Info.Year", &TStreamInfo::Year),
        InfoField<O>("Info.Track", &TStreamInfo::Track),
        InfoField<O>("Info.Title", &TStreamInfo::Title),
        InfoField<O>("Info.Author", &TStreamInfo::Author),
        InfoField<O>("Info.Copyright", &TStreamInfo::Copyright),
        InfoField<O>("Info.Comment", &TStreamInfo::Comment),
        InfoField<O>("Info.Album", &TStreamInfo::Album),
        InfoField<O>("Info.Genre", &TStreamInfo::Genre),
        Field<O>("TargetType", &O::TargetType),
        Field<O>("NormType", &O::NormType),
        Field<O>("NormDefault", &O::NormDefault),
        Field<O>("CustomHook", &O::CustomHook),
        Field<O>("Join", &O::Join),
        Field<O>("UseMaxRecordingTime", &O::UseMaxRecordingTime),
        Field<O>("ExtOptions", &O::ExtOptions),
        Field<O>("EnableCliped", &O::EnableClipped),
        Field<O>("WaterMarkEnabled", &O::WaterMarkEnabled),
        Field<O>("WaterMarkImageFileName", &O::WaterMarkImageFileName),
        Field<O>("AddImgEnabled", &O::AddImgEnabled),
        Field<O>("AddImageFileName", &O::AddImageFileName),
        Field<O>("AddImageLeft", &O::AddImageLeft),
        Field<O>("AddImageTop", &O::AddImageTop),
        Field<O>("AlphaBlendValue", &O::AlphaBlendValue),
        Field<O>("TransparentColor", &O::TransparentColor),
        Field<O>("FBitmapImg", &O::FBitmapImg),
        Field<O>("AddTxetEnabled", &O::AddTextEnabled),
        Field<O>("AddTxet", &O::AddTextString),
        Field<O>("AddTextLeft", &O::AddTextLeft),
        Field<O>("AddTextTop", &O::AddTextTop),
        Field<O>("AddTextFontDalogName", &O::AddTextFontName),
        Field<O>("AddTextFontDalogSize", &O::AddTextFontSize),
        Field<O>("AddTextFontDalogColor", &O::AddTextFontColor),
        Field<O>("AddTextFontDalogStyle", &O::AddTextFontStyle),
    };
    return fields;
}

} // namespace

std::string InputOptionsText(const TInputOptions& options) {
    return RecordText(options, InputFields());
}

std::string OutputOptionsText(const TOutputOptions& options) {
    return RecordText(options, OutputFields());
}

} // namespace lumavid

/*
 * Turns codec names into installed codecs with the help of two tables, one for encoders and one
 * for decoders. ResolveCodecName walks the candidates of a name in table order, takes the first
 * one installed, and otherwise tries the name as given. The lookups go through the FFmpeg entry
 * points, so the libraries have to be loaded first.
 */
#include "engine/options/CodecNames.h"
#include "engine/options/EncoderName.h"

#include <map>

namespace lumavid {

namespace {

using TSuccessorTable = std::map<std::string, std::vector<TCodecSuccessor>>;

// Encoders: the older name's own codec is listed where it may still be installed; an entry whose
// candidates are all missing leaves the name unknown.
const TSuccessorTable& EncoderSuccessors() {
    static const TSuccessorTable table{
        {"libfaac", {{"libfdk_aac", ""}, {"aac", ""}}},
        {"libamr_nb", {{"libopencore_amrnb", ""}}},
        {"libamr_wb", {{"libvo_amrwbenc", ""}}},
        // The libraries' own vorbis encoder is experimental; the libvorbis wrapper is preferred.
        {"vorbis", {{"libvorbis", ""}, {"vorbis", ""}}},
        {"libxvid", {{"libxvid", ""}, {"mpeg4", "XVID"}}},
        {"msmpeg4v3", {{"msmpeg4", ""}}},
        {"libschroedinger", {{"vc2", ""}}},
        {"libdirac", {{"vc2", ""}}},
    };
    return table;
}

const TSuccessorTable& DecoderSuccessors() {
    static const TSuccessorTable table{
        {"libfaad", {{"aac", ""}}},
        {"mpeg4aac", {{"aac", ""}}},
        {"libamr_nb", {{"libopencore_amrnb", ""}, {"amrnb", ""}}},
        {"libamr_wb", {{"libopencore_amrwb", ""}, {"amrwb", ""}}},
        {"liba52", {{"ac3", ""}}},
        {"libdts", {{"dca", ""}}},
        {"libxvid", {{"mpeg4", ""}}},
        {"msmpeg4v3", {{"msmpeg4", ""}}},
        {"libschroedinger", {{"dirac", ""}}},
        {"libdirac", {{"dirac", ""}}},
    };
    return table;
}

const AVCodec* FindByName(const char* name, bool encoder) {
    return encoder ? FF.avcodec_find_encoder_by_name(name) : FF.avcodec_find_decoder_by_name(name);
}

} // namespace

const std::vector<TCodecSuccessor>& CodecSuccessors(const std::string& name, bool encoder) {
    // Static because the function returns a reference, which must outlive the call for names
    // without an entry too.
    static const std::vector<TCodecSuccessor> none;
    const TSuccessorTable& table = encoder ? EncoderSuccessors() : DecoderSuccessors();
    auto it = table.find(name);
    return it != table.end() ? it->second : none;
}

TCodecChoice ResolveCodecName(const std::string& name, bool encoder) {
    TCodecChoice choice;
    for (const TCodecSuccessor& candidate : CodecSuccessors(name, encoder)) {
        if (const AVCodec* codec = FindByName(candidate.name, encoder)) {
            choice.codec = codec;
            choice.codec_tag = MakeCodecTag(candidate.tag);
            // Stays false when a name is its own candidate: "vorbis" without libvorbis installed
            // resolves to "vorbis" itself.
            choice.successor = name != candidate.name;
            return choice;
        }
    }
    // Reached when the name has no entry or none of its candidates is installed. The tag stays 0,
    // and codec may be null.
    choice.codec = FindByName(name.c_str(), encoder);
    return choice;
}

uint32_t MakeCodecTag(const std::string& fourChars) {
    if (fourChars.size() != 4) return 0;
    uint32_t tag = 0;
    // Runs from the last character to the first so that the first ends up in the lowest byte:
    // "XVID" gives 0x44495658.
    for (int i = 3; i >= 0; --i)
        tag = (tag << 8) | static_cast<unsigned char>(fourChars[i]);
    return tag;
}

std::string InstalledEncoderName(const std::string& name) {
    // Only the name is handed back, so a tag is lost here: "libxvid" may come back as "mpeg4"
    // without its "XVID" tag.
    const AVCodec* codec = ResolveCodecName(name, true).codec;
    return codec ? codec->name : "";
}

} // namespace lumavid

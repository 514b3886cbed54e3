#pragma once

// Codec names of the older library generation that option texts still carry ("libfaac",
// "libamr_nb", "vorbis", "libxvid", ...) and the installed codecs that stand for them.

#include "engine/runtime/EntryPoints.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumavid {

// A codec chosen by name.
struct TCodecChoice {
    const AVCodec* codec = nullptr;
    // A codec tag the chosen codec needs to stand for the named one (the stream should carry it
    // unless the caller set a tag of its own); 0 for none.
    uint32_t codec_tag = 0;
    // The codec was reached through a successor of the name, not the name itself.
    bool successor = false;
};

// One candidate for an older name: an installed codec name, and the tag that makes it stand for
// the older codec (four characters, or empty).
struct TCodecSuccessor {
    const char* name;
    const char* tag;
};

// The candidates for name in order of preference (the name itself among them where it may still
// be installed); empty when the name has no entry in the table.
const std::vector<TCodecSuccessor>& CodecSuccessors(const std::string& name, bool encoder);

// Finds an encoder or decoder by name: the first installed candidate of the table, or the codec of
// that very name. codec is null when none is installed.
TCodecChoice ResolveCodecName(const std::string& name, bool encoder);

// Four characters as a codec tag, the first character in the lowest byte.
uint32_t MakeCodecTag(const std::string& fourChars);

} // namespace lumavid

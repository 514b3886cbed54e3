#pragma once

// The profile editor's value mapping: the eight values of a profile table cell with the choice
// lists the profile string carries, and back. No widgets; the editor's boxes show exactly these.

#include <string>
#include <string_view>
#include <vector>

namespace lumavid {

// One value box: its entries and the text it shows.
struct TProfileField {
    std::vector<std::string> Choices;
    std::string Text;

    bool operator==(const TProfileField&) const = default;
};

struct TProfileEditValues {
    TProfileField Resolution; // V_Resolution, "W*H" or "Original"
    TProfileField VEncoder;   // shown in upper case
    TProfileField FrameRate;  // V_FrameRate, a number, a fraction or "Original"
    TProfileField VBitRate;
    TProfileField SampleRate;
    TProfileField AEncoder; // shown in upper case
    // "1" or "2" (the box's two entries); a stored count other than these is kept as it stands.
    std::string Channel = "2";
    TProfileField ABitRate;
    // The resolution and frame-rate boxes accept free text (user-defined entries).
    bool FreeText = false;

    // The video group is usable: one of the four video boxes has entries.
    bool HasVideo() const;
    bool operator==(const TProfileEditValues&) const = default;
};

// Reads a profile table cell (section "||" key "||" plain profile string) into the boxes. Choice
// lists: empty entries are dropped from the resolution and frame-rate lists, a trailing empty
// entry from the video encoder and video bit-rate lists; encoders are upper case. Each box shows
// the entry equal to the stored value (encoders ignoring case). A value that none of the entries
// holds is kept as the text and, unless it is empty or the list has no entries, added as the first
// entry, so that opening the editor and confirming keeps the profile as it was; an empty value
// shows the first entry.
TProfileEditValues ReadProfileValues(std::string_view cell, bool freeText);

// The cell with its eight values replaced by the boxes' texts; section, key, Title, Caption,
// ImageIndex, Formats and the choice lists stay as they are. "Original" is written as an empty
// field, encoders in lower case.
std::string WriteProfileValues(std::string_view cell, const TProfileEditValues& values);

// The box whose text the profile grammar cannot take, checked only when the video group is
// usable: a frame size other than "Original" or "W*H" with even positive whole numbers, a frame
// rate other than "Original", a positive decimal number or a fraction of two positive whole
// numbers.
enum class TProfileValueFault { None, Resolution, FrameRate };
TProfileValueFault CheckProfileValues(const TProfileEditValues& values);

} // namespace lumavid

#pragma once

#include "core/profiles/ProfileOptions.h"
#include "engine/options/OptionRecords.h"

#include <string>
#include <vector>

namespace lumavid {

// The profile rules that turn a parsed profile into output record fields and an output ending:
// the single definition shared by the per-file option builder and merge mode.

// Merge mode differs in two per-ending rules: ".rm" keeps the mapped audio codec and ".amr" uses
// the older encoder name "libamr_nb".
enum TProfileRules { prPerFile, prMerge };

// "." + Formats in lower case: the ending before the per-ending rules.
std::string InitialOutputEnding(const TOutputProfileOptions& profile);

// FileFormat (the Caption in lower case when at most 18 characters), channels, sample rate, frame
// size and rate as written, and the two bit rates.
void ApplyProfileValues(const TOutputProfileOptions& profile, TOutputOptions& r);

// The video and audio encoder tables, the dv audio rule and the audio-only rule.
void ApplyProfileEncoders(const TOutputProfileOptions& profile, TOutputOptions& r);

// The output endings table for ending (lower case): at most one row applies. norm is used by the
// disc targets. Returns the new ending.
std::string ApplyOutputEnding(const std::string& ending, TOptionNormType norm, TProfileRules rules,
                              TOutputOptions& r);

// The second disc step: ".vcd" and ".dvd" become "_vcd" / "_dvd" + "_pal.mpg", "_ntsc.mpg" or
// "_auto.mpg"; every other ending is returned unchanged.
std::string DiscEnding(const std::string& ending, TOptionNormType norm);

// Every ending of more than an extension that the rules above produce ("_psp.mp4", "_vcd_pal.mpg"
// ...): a rebuilt name drops the whole ending, not only its extension.
const std::vector<std::string>& CompoundEndings();

} // namespace lumavid

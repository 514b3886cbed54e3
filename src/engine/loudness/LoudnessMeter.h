#pragma once

// The first pass of loudness normalisation: one audio stream decoded (nothing else is) and measured
// by the library's EBU R128 meter.

#include "engine/loudness/LoudnessGain.h"
#include "engine/runtime/EntryPoints.h"

#include <functional>

namespace lumavid {

// Measures the audio stream streamIndex of input (opened, stream information read) from where the
// input stands to its end; the packets of every other stream are skipped. decoder: the one chosen
// by name, or null for the stream's own. Reading ends early once stopped (when given) says so: the
// measure then covers what was read. Raises FFmpegException when the stream cannot be decoded.
TLoudnessMeasure MeasureLoudness(AVFormatContext* input, int streamIndex,
                                 const AVCodec* decoder = nullptr,
                                 const std::function<bool()>& stopped = {});

} // namespace lumavid

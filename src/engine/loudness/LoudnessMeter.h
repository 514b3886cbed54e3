#pragma once

// The first pass of loudness normalisation: one audio stream decoded (nothing else is) and measured
// by the library's EBU R128 meter.

#include "engine/loudness/LoudnessGain.h"
#include "engine/runtime/EntryPoints.h"

namespace lumavid {

// Measures the audio stream streamIndex of input (opened, stream information read) from where the
// input stands to its end; the packets of every other stream are skipped. decoder: the one chosen
// by name, or null for the stream's own. Raises FFmpegException when the stream cannot be decoded.
TLoudnessMeasure MeasureLoudness(AVFormatContext* input, int streamIndex,
                                 const AVCodec* decoder = nullptr);

} // namespace lumavid

#pragma once

// Durations that an input's container only guesses. A file that tells no duration of its own (a
// video elementary stream without a container, for one) gets from the libraries a guess from the
// bit rate its headers claim, and that claim can be far off: an MPEG-1 sequence header that
// claims the largest rate it can write ("variable") makes seconds of pictures look like
// hundredths of a second.

struct AVFormatContext;

namespace lumavid {

// The bytes read from the start of an input to measure its rate.
inline constexpr long long kDurationSampleBytes = 2 << 20;

// When the duration of the opened input ctx (avformat_find_stream_info done) is such a guess, or
// missing, and the input is a seekable file with moving pictures, measures it on a second opening
// of the file (ctx is not read): the packets of up to kDurationSampleBytes from the start are
// read; a file read to its end lasts as long as its packets, a longer one as long as its size
// takes at the rate measured. A measured duration that differs from the guess by more than a
// quarter, or stands for a missing one, becomes the duration of the input (SetMeasuredDuration).
// True when the duration was replaced.
bool MeasureGuessedDuration(AVFormatContext* ctx);
// Gives the input ctx the duration (µs) measured on an earlier opening of its file: it becomes
// the duration of the input and of each of its streams, and the input's bit rate follows from it.
void SetMeasuredDuration(AVFormatContext* ctx, long long duration);

} // namespace lumavid

/*
 * Keeps recent audio in a fixed ring and draws it as one oscilloscope trace per channel. Record
 * writes at FIndex; Draw works back from FIndex, lets FindTraceStart pick where the traces begin,
 * then plots one sample per channel and column. All three public methods take FLock, since they
 * share the ring, index and channel count.
 */
#include "preview/pipeline/Waveform.h"

#include <algorithm>
#include <climits>

namespace lumavid {

namespace {

constexpr TColor White = MakeColor(255, 255, 255);

// Clips y to the bitmap, so a span wholly outside draws nothing; x is not checked and must be in
// range.
void VerticalLine(TBitmap& bitmap, int x, int y0, int y1) {
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, bitmap.Height() - 1);
    for (int y = y0; y <= y1; ++y)
        bitmap.SetPixel(x, y, White);
}

} // namespace

void TWaveform::SetChannels(int channels) {
    std::lock_guard lock(FLock);
    // At least 1, because Draw divides by it and FindTraceStart steps by it.
    FChannels = std::max(channels, 1);
}

void TWaveform::Record(const std::int16_t* samples, int count) {
    std::lock_guard lock(FLock);
    while (count > 0) {
        // A block is split at the ring's end: with FIndex 131000 and 200 samples, 72 go to the
        // end, 128 to the front, and FIndex becomes 128.
        const int n = std::min(count, RingSize - FIndex);
        std::copy(samples, samples + n, FRing.begin() + FIndex);
        samples += n;
        count -= n;
        FIndex = (FIndex + n) % RingSize;
    }
}

// Among the last TriggerSearch samples before latest: the steepest rise between samples nine
// frames apart where the samples four and five frames on have opposite signs.
int TWaveform::FindTraceStart(int latest) const {
    const auto at = [&](int i) {
        // In C++ the remainder of a negative index is negative, so RingSize is added: -5 reads
        // element 131067.
        return int(FRing[std::size_t((i % RingSize + RingSize) % RingSize)]);
    };
    int best = INT_MIN;
    // Stays the result when no sign change is found, as in silence.
    int start = latest;
    for (int i = 0; i < TriggerSearch; i += FChannels) {
        const int idx = latest - i;
        const int b = at(idx + 4 * FChannels), c = at(idx + 5 * FChannels);
        const int score = at(idx) - at(idx + 9 * FChannels);
        if ((b ^ c) < 0 && score > best) {
            best = score;
            start = idx;
        }
    }
    return (start % RingSize + RingSize) % RingSize;
}

void TWaveform::Draw(TBitmap& bitmap, bool paused) {
    bitmap.Fill(0);
    const int width = bitmap.Width(), height = bitmap.Height();
    if (width <= 0 || height <= 0) return;
    std::lock_guard lock(FLock);
    const int shown = width * FChannels;
    // Starting this far back leaves a full width of recorded samples after any start found.
    if (!paused) FLastStart = FindTraceStart(FIndex - shown - TriggerSearch);
    const int band = height / FChannels;
    for (int ch = 0; ch < FChannels; ++ch) {
        const int middle = ch * band + band / 2;
        for (int x = 0; x < width; ++x) {
            const int sample = FRing[std::size_t((FLastStart + ch + x * FChannels) % RingSize)];
            // Multiplying before dividing keeps the precision: sample 16384 in a band of 100 gives
            // 22 rows above the middle.
            VerticalLine(bitmap, x, middle, middle - sample * band * 9 / 20 / 32768);
        }
        if (ch > 0)
            for (int x = 0; x < width; ++x)
                bitmap.SetPixel(x, ch * band, White);
    }
}

} // namespace lumavid
